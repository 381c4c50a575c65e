/* Data transfer of the block layer: reads cut into head, tail and whole
 * ECC-checked sectors; sector programs with ECC and block address; and the
 * relocation of a block whose programming failed. */
#include "yxstdio/media_internal.h"

YX_BEGIN_C

static udword sm_blockBytes(udword drv_no) {
    return sm_DevInfo(drv_no)->SpB * SECTOR_SIZE;
}

/* ---- Reading ------------------------------------------------------------------- */

/* Reads `count` bytes of one sector from `column` on, without ECC: a 256-byte
   page card splits the range at the page boundary, a 512-byte page card
   reads the second half with the second read command. */
static ERR_CODE sm_readPartial(udword drv_no, udword sector, udword column, ubyte* p_buf, udword count) {
    const udword addr = sector * SECTOR_SIZE + column;
    if (sm_PageSize(drv_no) == PAGE_SIZE_512) {
        if (column >= 256) return smpFlashReadPage2(drv_no, addr, p_buf, count);
        return smpFlashReadPage(drv_no, addr, p_buf, count);
    }
    if (column < 256 && column + count > 256) {
        const udword first = 256 - column;
        const ERR_CODE err = smpFlashReadPage(drv_no, addr, p_buf, first);
        if (err != SM_OK) return err;
        return smpFlashReadPage(drv_no, sector * SECTOR_SIZE + 256, p_buf + first, count - first);
    }
    return smpFlashReadPage(drv_no, addr, p_buf, count);
}

/* Checks (and repairs) both halves of a sector read with its spare. */
static void sm_checkSector(ubyte* p_buf, const ubyte* spare, int* p_ecc_failed) {
    if (sm_ECCDecode(p_buf, spare + SPARE_ECC1) != SM_OK) *p_ecc_failed = 1;
    if (sm_ECCDecode(p_buf + ECC_DATA_SIZE, spare + SPARE_ECC2) != SM_OK) *p_ecc_failed = 1;
}

/* Reads one whole sector and checks (and repairs) both halves. */
static ERR_CODE sm_readWholeSector(udword drv_no, udword sector, ubyte* p_buf, int* p_ecc_failed) {
    ubyte spare[SPARE_SIZE];
    ERR_CODE err = smpFlashReadSectorWithSpare(drv_no, sector, p_buf, spare);
    if (err != SM_OK) return err;
    sm_checkSector(p_buf, spare, p_ecc_failed);
    return SM_OK;
}

static ERR_CODE sm_ReadPhysBlock(udword drv_no, udword pba, udword offset, ubyte* p_buf, udword size) {
    const sDEV_INFO* info = sm_DevInfo(drv_no);
    if (pba == 0 || pba >= info->PBpV) return ERR_INVALID_BLOCK;
    if (offset > sm_blockBytes(drv_no) || size > sm_blockBytes(drv_no) - offset) return ERR_INVALID_PARAM;
    const udword base = pba * info->SpB;
    ERR_CODE err;

    if (size > 0 && offset % SECTOR_SIZE != 0) {
        const udword column = offset % SECTOR_SIZE;
        udword head = SECTOR_SIZE - column;
        if (head > size) head = size;
        err = sm_readPartial(drv_no, base + offset / SECTOR_SIZE, column, p_buf, head);
        if (err != SM_OK) return err;
        offset += head;
        p_buf += head;
        size -= head;
    }
    const udword tail = size % SECTOR_SIZE;
    const udword whole = size / SECTOR_SIZE;
    if (tail != 0) {
        err = sm_readPartial(drv_no, base + offset / SECTOR_SIZE + whole, 0, p_buf + whole * SECTOR_SIZE, tail);
        if (err != SM_OK) return err;
    }
    int ecc_failed = 0;
    for (udword i = 0; i < whole; i++) {
        err = sm_readWholeSector(drv_no, base + offset / SECTOR_SIZE + i, p_buf + i * SECTOR_SIZE, &ecc_failed);
        if (err != SM_OK) return err;
    }
    return ecc_failed ? ERR_ECC : SM_OK;
}

static ERR_CODE sm_mappedBlock(udword drv_no, udword lblock_no, udword* p_pblock) {
    const ERR_CODE err = sm_PreLPT(drv_no);
    if (err != SM_OK) return err;
    if (lblock_no >= sm_DevInfo(drv_no)->LBpV) return ERR_INVALID_PARAM;
    *p_pblock = sm_LBlockEntry(drv_no, lblock_no);
    return *p_pblock == UNUSED_LBLOCK ? ERR_INVALID_BLOCK : SM_OK;
}

ERR_CODE smlReadBlock(udword drv_no, udword lblock_no, udword offset, ubyte* p_buf, udword read_size) {
    udword pb = 0;
    const ERR_CODE err = sm_mappedBlock(drv_no, lblock_no, &pb);
    if (err != SM_OK) return err;
    return sm_ReadPhysBlock(drv_no, pb, offset, p_buf, read_size);
}

ERR_CODE smlReadSector(udword drv_no, udword lsector_no, udword offset, ubyte* p_buf, udword read_size) {
    const ERR_CODE err = sm_PreLPT(drv_no);
    if (err != SM_OK) return err;
    const udword spb = sm_DevInfo(drv_no)->SpB;
    return smlReadBlock(drv_no, lsector_no / spb, offset + (lsector_no % spb) * SECTOR_SIZE, p_buf, read_size);
}

ERR_CODE smlReadPhysBlock(udword drv_no, udword pba, udword offset, ubyte* p_buf, udword read_size) {
    const ERR_CODE err = sm_PreLPT(drv_no);
    if (err != SM_OK) return err;
    return sm_ReadPhysBlock(drv_no, pba, offset, p_buf, read_size);
}

/* ---- Erased sectors ------------------------------------------------------------------- */

static int sm_spareErased(const ubyte* spare) {
    for (int i = 0; i < SPARE_SIZE; i++)
        if (spare[i] != 0xFF) return FALSE;
    return TRUE;
}

static int sm_sectorErased(udword drv_no, udword pba, udword sector_in_block) {
    ubyte spare[SPARE_SIZE];
    const udword sector = pba * sm_DevInfo(drv_no)->SpB + sector_in_block;
    if (smpFlashReadSectorSpare(drv_no, sector, spare) != SM_OK) return FALSE;
    return sm_spareErased(spare);
}

ERR_CODE sm_ReadPhysSectorOrErased(udword drv_no, udword pba, udword sector_in_block, ubyte* p_buf, int* p_erased) {
    *p_erased = FALSE;
    ERR_CODE err = sm_PreLPT(drv_no);
    if (err != SM_OK) return err;
    const sDEV_INFO* info = sm_DevInfo(drv_no);
    if (pba == 0 || pba >= info->PBpV) return ERR_INVALID_BLOCK;
    if (sector_in_block >= info->SpB) return ERR_INVALID_PARAM;
    ubyte spare[SPARE_SIZE];
    err = smpFlashReadSectorWithSpare(drv_no, pba * info->SpB + sector_in_block, p_buf, spare);
    if (err != SM_OK) return err;
    if (sm_spareErased(spare)) {
        *p_erased = TRUE;
        sm_memset(p_buf, 0xFF, SECTOR_SIZE);
        return SM_OK;
    }
    int ecc_failed = 0;
    sm_checkSector(p_buf, spare, &ecc_failed);
    return ecc_failed ? ERR_ECC : SM_OK;
}

int smlIsPhysSectorErased(udword drv_no, udword pba, udword sectorOffset) {
    if (sm_PreLPT(drv_no) != SM_OK) return FALSE;
    const sDEV_INFO* info = sm_DevInfo(drv_no);
    if (pba >= info->PBpV || sectorOffset >= info->SpB) return FALSE;
    return sm_sectorErased(drv_no, pba, sectorOffset);
}

int smlIsSpaceAvailable(udword drv_no, udword lblock_no, udword offset, udword count) {
    udword pb = 0;
    if (sm_mappedBlock(drv_no, lblock_no, &pb) != SM_OK) return FALSE;
    if (count == 0) return TRUE;
    if (offset >= sm_blockBytes(drv_no) || count > sm_blockBytes(drv_no) - offset) return FALSE;
    for (udword s = offset / SECTOR_SIZE; s <= (offset + count - 1) / SECTOR_SIZE; s++)
        if (!sm_sectorErased(drv_no, pb, s)) return FALSE;
    return TRUE;
}

/* ---- Writing ---------------------------------------------------------------------------- */

static ERR_CODE sm_processBadBlock(udword drv_no, udword lblock_no, udword old_pb, udword skip_first,
                                   udword skip_count);

static void sm_buildSpare(ubyte* spare, uword address, const ubyte* p_data) {
    sm_memset(spare, 0xFF, SPARE_SIZE);
    spare[SPARE_ADDR1] = spare[SPARE_ADDR2] = (ubyte)(address >> 8);
    spare[SPARE_ADDR1 + 1] = spare[SPARE_ADDR2 + 1] = (ubyte)address;
    sm_ECCEncode(p_data, spare + SPARE_ECC1);
    sm_ECCEncode(p_data + ECC_DATA_SIZE, spare + SPARE_ECC2);
}

/* Programs one sector; a last sector shorter than 512 bytes is padded with
   0xFF in a pool buffer, so the caller's buffer is never read past its end. */
static ERR_CODE sm_programSector(udword drv_no, udword sector, uword address, const ubyte* p_data, udword bytes) {
    ubyte spare[SPARE_SIZE];
    if (bytes >= SECTOR_SIZE) {
        sm_buildSpare(spare, address, p_data);
        return smpFlashWriteSector(drv_no, sector, p_data, spare);
    }
    ubyte* pad = smbAllocBuf();
    if (!pad) return ERR_OUT_OF_MEMORY;
    sm_memset(pad, 0xFF, SECTOR_SIZE);
    sm_memcpy(pad, p_data, bytes);
    sm_buildSpare(spare, address, pad);
    const ERR_CODE err = smpFlashWriteSector(drv_no, sector, pad, spare);
    smbFreeBuf(pad);
    return err;
}

ERR_CODE smlWriteBlock(udword drv_no, udword lblock_no, udword offset, const ubyte* p_buf, udword write_size) {
    ERR_CODE err = sm_PreLPT(drv_no);
    if (err != SM_OK) return err;
    const sDEV_INFO* info = sm_DevInfo(drv_no);
    if (lblock_no >= info->LBpV) return ERR_INVALID_PARAM;
    const udword pb = sm_LBlockEntry(drv_no, lblock_no);
    if (pb == 0 || pb >= info->PBpV) return ERR_INVALID_BLOCK;
    const udword first = offset / SECTOR_SIZE;
    const udword count = (write_size + SECTOR_SIZE - 1) / SECTOR_SIZE;
    if (offset >= sm_blockBytes(drv_no) || count > info->SpB - first) return ERR_INVALID_PARAM;

    const uword address = sm_BlockAddressWord(lblock_no);
    for (udword i = 0; i < count; i++) {
        const udword left = write_size - i * SECTOR_SIZE;
        err = sm_programSector(drv_no, pb * info->SpB + first + i, address, p_buf + i * SECTOR_SIZE, left);
        if (err == SM_OK) continue;
        if (err != ERR_FLASH_STATUS) return err;
        err = sm_processBadBlock(drv_no, lblock_no, pb, first, count);
        if (err != SM_OK) return err;
        return smlWriteBlock(drv_no, lblock_no, offset, p_buf, write_size);
    }
    return SM_OK;
}

/* Undoes a relocation that could not be completed: the logical block goes
   back to its old block, which still holds its data and address, and the
   block it was being moved to returns to the free pool. */
static void sm_revertRelocation(udword drv_no, udword lblock_no, udword old_pb) {
    const udword current = sm_LBlockEntry(drv_no, lblock_no);
    sm_SetLBlockEntry(drv_no, lblock_no, old_pb);
    if (current != old_pb && current != UNUSED_LBLOCK) smlDiscardPhysBlock(drv_no, current);
}

/* Moves a logical block off a block whose programming failed: a new block,
   a copy of every programmed sector outside the pending request (which the
   caller writes again), then the old block is marked bad. Any failure on
   the way leaves the logical block in its old block, data intact. */
static ERR_CODE sm_processBadBlock(udword drv_no, udword lblock_no, udword old_pb, udword skip_first,
                                   udword skip_count) {
    udword changed = 0;
    ERR_CODE err = smlGetNewSpecifiedBlock(drv_no, lblock_no, &changed);
    if (err != SM_OK) return err;
    ubyte* buf = smbAllocBuf();
    if (!buf) {
        sm_revertRelocation(drv_no, lblock_no, old_pb);
        return ERR_OUT_OF_MEMORY;
    }
    /* Sector 0 goes last: until it carries the address, a power cut leaves
       the new block invisible to the next table build. */
    const udword spb = sm_DevInfo(drv_no)->SpB;
    for (udword k = 1; k <= spb && err == SM_OK; k++) {
        const udword s = k % spb;
        if (s >= skip_first && s < skip_first + skip_count) continue;
        int erased = FALSE;
        err = sm_ReadPhysSectorOrErased(drv_no, old_pb, s, buf, &erased);
        if (erased) continue;
        if (err == SM_OK) err = smlWriteBlock(drv_no, lblock_no, s * SECTOR_SIZE, buf, SECTOR_SIZE);
    }
    smbFreeBuf(buf);
    if (err != SM_OK) {
        sm_revertRelocation(drv_no, lblock_no, old_pb);
        return err;
    }
    sm_markBadBlock(drv_no, old_pb);
    return SM_OK;
}

ERR_CODE smlTouchBlock(udword drv_no, udword lblock_no) {
    udword pb = 0;
    ERR_CODE err = sm_mappedBlock(drv_no, lblock_no, &pb);
    if (err != SM_OK) return err;
    ubyte* blank = smbAllocBuf();
    if (!blank) return ERR_OUT_OF_MEMORY;
    sm_memset(blank, 0xFF, SECTOR_SIZE);
    const udword spb = sm_DevInfo(drv_no)->SpB;
    for (udword s = 0; s < spb && err == SM_OK; s++) {
        /* A relocation inside the write may have moved the block. */
        pb = sm_LBlockEntry(drv_no, lblock_no);
        if (!sm_sectorErased(drv_no, pb, s)) continue;
        err = smlWriteBlock(drv_no, lblock_no, s * SECTOR_SIZE, blank, SECTOR_SIZE);
    }
    smbFreeBuf(blank);
    return err;
}

ERR_CODE smlEraseBlock(udword drv_no, udword lblock_no) {
    udword pb = 0;
    const ERR_CODE err = sm_mappedBlock(drv_no, lblock_no, &pb);
    if (err == ERR_INVALID_BLOCK) return ERR_INVALID_PARAM;
    if (err != SM_OK) return err;
    return smpFlashEraseBlock(drv_no, sm_BlockAddr(drv_no, pb));
}

YX_END_C
