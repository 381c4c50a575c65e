/* Physical format and card maintenance: erase (or test) every usable
 * block, retire the ones that fail, mark physical block 0 unusable, write
 * the card information structure (CIS) into the first good block after
 * it, and rebuild the translation. Also the status-byte test and the
 * repair of two physical blocks that claim one logical block. */
#include "yxstdio/media_internal.h"

// Works on physical blocks directly, taking the status byte and address word in each block's spare
// area as the record of its state. A format runs in a fixed order: the erase or test pass, the
// mark on block 0, the CIS write, and last sm_LPTInit, because the earlier steps leave the
// in-memory tables out of date. The duplicate repair starts from newly initialised tables, lets
// the spare areas decide which block to erase, then corrects both tables to match. Each step frees
// its pool buffer before the next one asks for its own.
YX_BEGIN_C

#define CIS_SIZE 110
#define RESCUE_PATTERN 0x5A

static const ubyte s_cis[CIS_SIZE] = {
    0x01, 0x03, 0xD9, 0x01, 0xFF, 0x18, 0x02, 0xDF, 0x01, 0x20, 0x04, 0x00, 0x00, 0x00, 0x00, 0x21,
    0x02, 0x04, 0x01, 0x22, 0x02, 0x01, 0x01, 0x22, 0x03, 0x02, 0x04, 0x07, 0x1A, 0x05, 0x01, 0x03,
    0x00, 0x02, 0x0F, 0x1B, 0x08, 0xC0, 0xC0, 0xA1, 0x01, 0x55, 0x08, 0x00, 0x20, 0x1B, 0x0A, 0xC1,
    0x41, 0x99, 0x01, 0x55, 0x64, 0xF0, 0xFF, 0xFF, 0x20, 0x1B, 0x0C, 0x82, 0x41, 0x18, 0xEA, 0x61,
    0xF0, 0x01, 0x07, 0xF6, 0x03, 0x01, 0xEE, 0x1B, 0x0C, 0x83, 0x41, 0x18, 0xEA, 0x61, 0x70, 0x01,
    0x07, 0x76, 0x03, 0x01, 0xEE, 0x15, 0x14, 0x05, 0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x00, 0x20, 0x20, 0x20, 0x20, 0x00, 0x30, 0x2E, 0x30, 0x00, 0xFF, 0x14, 0x00, 0xFF,
};

// One cleared bit is tolerated: 0xFE gives 0 and 0xFC gives 1. The inner cast drops the upper bits
// that ~ sets after promotion to int, which would otherwise be counted too.
int YxBadblockCheck(ubyte data) {
    return __builtin_popcount((udword)(ubyte)~data) > 1 ? 1 : 0;
}

// After a failed read *p_status is 0, which has eight cleared bits and so counts as bad.
static ERR_CODE sm_readStatusByte(udword drv_no, udword pblock, ubyte* p_status) {
    ubyte spare[8];
    const ERR_CODE err = smpFlashReadSpare(drv_no, sm_BlockAddr(drv_no, pblock), spare, 8);
    *p_status = err == SM_OK ? spare[SPARE_BLOCK_STATUS] : 0;
    return err;
}

/* Programs every sector of a block with 0xFF data and the bad-block mark;
   results are not checked (the mark is best effort on a failing block). */
static void sm_markSectors(udword drv_no, udword pblock, ubyte* buf) {
    ubyte spare[SPARE_SIZE];
    sm_memset(buf, 0xFF, SECTOR_SIZE);
    sm_memset(spare, 0xFF, SPARE_SIZE);
    spare[SPARE_BLOCK_STATUS] = SM_INVALID_BLOCK_MARK;
    const udword spb = sm_DevInfo(drv_no)->SpB;
    for (udword s = 0; s < spb; s++) smpFlashWriteSector(drv_no, pblock * spb + s, buf, spare);
}

static int sm_allBytes(const ubyte* p, udword n, ubyte value) {
    for (udword i = 0; i < n; i++)
        if (p[i] != value) return 0;
    return 1;
}

/* Pattern test of one block. *p_failed tells a failing block; a driver
   error other than a failed program or erase is returned. */
static ERR_CODE sm_testBlock(udword drv_no, udword pblock, ubyte* buf, int* p_failed) {
    const udword spb = sm_DevInfo(drv_no)->SpB;
    ubyte spare[SPARE_SIZE];
    *p_failed = 0;
    ERR_CODE err = smpFlashEraseBlock(drv_no, sm_BlockAddr(drv_no, pblock));
    // A status failure is a verdict on this block alone, so it goes out through p_failed with
    // SM_OK and the pass over the card continues.
    if (err == ERR_FLASH_STATUS) {
        *p_failed = 1;
        return SM_OK;
    }
    if (err != SM_OK) return err;
    for (udword s = 0; s < spb; s++) {
        const udword sector = pblock * spb + s;
        // 0x5A has four set and four cleared bits. Both buffers are refilled for each sector
        // because the read-back below overwrites them.
        sm_memset(buf, RESCUE_PATTERN, SECTOR_SIZE);
        sm_memset(spare, RESCUE_PATTERN, SPARE_SIZE);
        err = smpFlashWriteSector(drv_no, sector, buf, spare);
        if (err == ERR_FLASH_STATUS) {
            *p_failed = 1;
            return SM_OK;
        }
        if (err == SM_OK) err = smpFlashReadSector(drv_no, sector, buf);
        if (err == SM_OK) err = smpFlashReadSectorSpare(drv_no, sector, spare);
        if (err != SM_OK) return err;
        if (!sm_allBytes(buf, SECTOR_SIZE, RESCUE_PATTERN) || !sm_allBytes(spare, SPARE_SIZE, RESCUE_PATTERN)) {
            *p_failed = 1;
            return SM_OK;
        }
    }
    return SM_OK;
}

static ERR_CODE sm_rescueBlock(udword drv_no, udword pblock, ubyte* buf, udword* p_bad) {
    ubyte status = 0;
    ERR_CODE err = sm_readStatusByte(drv_no, pblock, &status);
    if (err != SM_OK) return err;
    // Looser than YxBadblockCheck: 0xF0 has four set bits and goes on to the test, although a
    // normal format would skip that block. With at most one set bit the block is counted and left
    // untouched.
    if (__builtin_popcount(status) <= 1) {
        (*p_bad)++;
        return SM_OK;
    }
    int failed = 0;
    err = sm_testBlock(drv_no, pblock, buf, &failed);
    if (err != SM_OK) return err;
    if (failed) {
        (*p_bad)++;
        sm_markSectors(drv_no, pblock, buf);
    } else {
        // The test leaves its pattern in the spare area, and 0x5A as a status byte has four
        // cleared bits. Without this erase a block that passed would read as bad to sm_placeCIS
        // and to the table build.
        smpFlashEraseBlock(drv_no, sm_BlockAddr(drv_no, pblock));
    }
    return SM_OK;
}

/* Physical block 0 is marked unusable by every format, so its own mark
   from an earlier format is not counted as a bad block: only blocks from 1
   on add to the count. */
static ERR_CODE sm_eraseOrTestAll(udword drv_no, udword format_id, udword* p_bad) {
    const udword blocks = sm_DevInfo(drv_no)->PBpV;
    udword block0_bad = 0;
    if (format_id == LPT_FORMAT_NORMAL) {
        for (udword b = 0; b < blocks; b++) {
            ubyte status = 0;
            // The status has to be read before the erase, which would wipe a bad-block mark.
            const ERR_CODE err = sm_readStatusByte(drv_no, b, &status);
            if (err != SM_OK) return err;
            if (YxBadblockCheck(status))
                (*(b == 0 ? &block0_bad : p_bad))++;
            else
                smpFlashEraseBlock(drv_no, sm_BlockAddr(drv_no, b));
        }
        return SM_OK;
    }
    // An id that is neither normal nor rescue erases nothing here, but the caller still marks
    // block 0 and writes the CIS.
    if (format_id != LPT_FORMAT_RESCUE) return SM_OK;
    ubyte* buf = smbAllocBuf();
    if (!buf) return ERR_OUT_OF_MEMORY;
    ERR_CODE err = sm_rescueBlock(drv_no, 0, buf, &block0_bad);
    for (udword b = 1; b < blocks && err == SM_OK; b++) err = sm_rescueBlock(drv_no, b, buf, p_bad);
    smbFreeBuf(buf);
    return err;
}

static ERR_CODE sm_placeCIS(udword drv_no) {
    const udword blocks = sm_DevInfo(drv_no)->PBpV;
    for (udword b = 1; b < blocks; b++) {
        ubyte status = 0;
        const ERR_CODE err = sm_readStatusByte(drv_no, b, &status);
        if (err != SM_OK) return err;
        if (!YxBadblockCheck(status)) return sm_WriteCISBlock(drv_no, b);
    }
    return SM_OK;
}

ERR_CODE smlFormatVol(udword drv_no, udword format_id, udword* p_bad_count) {
    ERR_CODE err = sm_PreLPT(drv_no);
    if (err != SM_OK) return err;
    udword bad = 0;
    err = sm_eraseOrTestAll(drv_no, format_id, &bad);
    if (err != SM_OK) return err;

    ubyte* buf = smbAllocBuf();
    if (!buf) return ERR_OUT_OF_MEMORY;
    sm_markSectors(drv_no, 0, buf);
    smbFreeBuf(buf);

    err = sm_placeCIS(drv_no);
    if (err != SM_OK) return err;
    // Drops the old tables, which still describe the erased blocks; zones are then read again from
    // the card when first needed.
    sm_LPTInit(drv_no);
    // The count is stored only when the format succeeds, and the caller may pass null.
    if (p_bad_count) *p_bad_count = bad;
    return SM_OK;
}

ERR_CODE sm_WriteCISBlock(udword drv_no, udword pblock_no) {
    ubyte* buf = smbAllocBuf();
    if (!buf) return ERR_OUT_OF_MEMORY;
    sm_memset(buf, 0, SECTOR_SIZE);
    sm_memcpy(buf, s_cis, CIS_SIZE);
    ubyte spare[SPARE_SIZE];
    sm_memset(spare, 0xFF, SPARE_SIZE);
    // sm_AddressBlockInZone rejects an address word of 0, so no logical block is mapped here, and
    // sm_LPTCensus counts the block as CIS.
    spare[SPARE_ADDR1] = spare[SPARE_ADDR1 + 1] = 0;
    spare[SPARE_ADDR2] = spare[SPARE_ADDR2 + 1] = 0;
    sm_ECCEncode(buf, spare + SPARE_ECC1);
    sm_ECCEncode(buf + ECC_DATA_SIZE, spare + SPARE_ECC2);
    // Only the block's first sector is programmed; that is the one whose spare area the table
    // build reads.
    const ERR_CODE err = smpFlashWriteSector(drv_no, pblock_no * sm_DevInfo(drv_no)->SpB, buf, spare);
    smbFreeBuf(buf);
    return err;
}

/* ---- Two blocks, one address ------------------------------------------------------ */

static uword sm_spareWord(const ubyte* spare) {
    // High byte first, as sm_buildSpare stores it: bytes 0x10 and 0x04 give 0x1004, the address
    // word of block 2 in a zone.
    return (uword)(spare[SPARE_ADDR1] << 8 | spare[SPARE_ADDR1 + 1]);
}

/* Decides, sector by sector, which of two blocks carrying the same address
   is wrong, and erases it. Blocks that disagree before any sector agreed
   give no agreed address to judge by: nothing is erased. */
int YxDeleteWrongBlock(udword drv_no, udword pba, udword p_num, udword) {
    if (sm_PreLPT(drv_no) != SM_OK) return PAGE_READ_ERR;
    const sDEV_INFO* info = sm_DevInfo(drv_no);
    if (pba >= info->PBpV || p_num >= info->PBpV || pba == p_num) return UNRECOVERABLE;
    // Either length covers the status byte and the first address word, the only spare fields used
    // below.
    const udword size = sm_PageSize(drv_no) == PAGE_SIZE_512 ? 16 : 8;
    int agreed_set = 0;
    uword agreed = 0;
    // Stays 1 when pba has a bad status, when its address leaves the agreed one, or when all
    // sectors agree; in that last case pba is the block erased.
    int a_wrong = 1;
    for (udword k = 0; k < info->SpB; k++) {
        ubyte a[SPARE_SIZE], b[SPARE_SIZE];
        if (smpFlashReadSpare(drv_no, (pba * info->SpB + k) * SECTOR_SIZE, a, size) != SM_OK) return PAGE_READ_ERR;
        if (YxBadblockCheck(a[SPARE_BLOCK_STATUS])) break;
        if (smpFlashReadSpare(drv_no, (p_num * info->SpB + k) * SECTOR_SIZE, b, size) != SM_OK) return PAGE_READ_ERR;
        if (YxBadblockCheck(b[SPARE_BLOCK_STATUS])) {
            a_wrong = 0;
            break;
        }
        const uword wa = sm_spareWord(a), wb = sm_spareWord(b);
        if (wa == wb) {
            agreed = wa;
            agreed_set = 1;
            continue;
        }
        if (!agreed_set) return UNRECOVERABLE;
        // With 0x1004 agreed on sectors 0 to 4, a pba word of 0xFFFF at sector 5 ends the loop
        // with pba as the wrong block.
        if (wa != agreed) break;
        // Here pba still matches, so p_num differs. If just its high byte reads 0xFF, as in 0xFF04
        // against 0x1004, no verdict is given and both blocks stay.
        if (b[SPARE_ADDR1] == 0xFF && b[SPARE_ADDR1 + 1] == (ubyte)agreed) return UNRECOVERABLE;
        a_wrong = 0;
        break;
    }
    const udword wrong = a_wrong ? pba : p_num;
    if (smpFlashEraseBlock(drv_no, sm_BlockAddr(drv_no, wrong)) != SM_OK) return BlOCK_ERASE_ERR;
    return a_wrong ? PBA_WRONG : P_NUM_WRONG;
}

int YxDualMappingChk(udword drv_no) {
    // Calls sm_LPTInit rather than sm_PreLPT so that the check works on entries read anew from the
    // card. A result of 0 covers both a failed start and nothing repaired.
    if (drv_no >= MAX_DRIVE || sm_LPTInit(drv_no) != SM_OK) return 0;
    const sDEV_INFO* info = sm_DevInfo(drv_no);
    uword* l_table = (uword*)SM_MALLOC(info->PBpV * sizeof(uword));
    if (!l_table) return 0;
    sm_memset(l_table, 0, info->PBpV * sizeof(uword));
    int repaired = 0;
    // Starts at 1 because 0 in l_table means that no block has claimed the address yet.
    for (udword p = 1; p < info->PBpV; p++) {
        const uword word = sm_PBlockEntry(drv_no, p);
        const int in_zone = sm_AddressBlockInZone(word);
        if (in_zone < 0) continue;
        const udword lb = (p / P_ZONE_MAX) * L_ZONE_MAX + (udword)in_zone;
        // The in-zone number can reach 1023, so on a 256-block card a stray 300 would index past
        // the end of the tables.
        if (lb >= info->PBpV) continue;
        const udword earlier = l_table[lb];
        if (earlier == 0) {
            l_table[lb] = (uword)p;
            continue;
        }
        // The earlier claimant is passed as pba and p as p_num, so PBA_WRONG means the earlier
        // block was erased. With any result other than the two below, both blocks and their
        // entries stay as they are.
        const int result = YxDeleteWrongBlock(drv_no, earlier, p, word);
        if (result == PBA_WRONG) {
            // The survivor is kept here, so a third block with the same address is compared with
            // it and not with the erased one.
            l_table[lb] = (uword)p;
            sm_SetLBlockEntry(drv_no, lb, p);
            sm_SetPBlockEntry(drv_no, earlier, UNUSED_PBLOCK);
            repaired++;
        } else if (result == P_NUM_WRONG) {
            sm_SetPBlockEntry(drv_no, p, UNUSED_PBLOCK);
            // The table build lets the higher-numbered block win, so the entry pointed at p, which
            // is now erased, and must go back to the earlier block.
            sm_SetLBlockEntry(drv_no, lb, earlier);
            repaired++;
        }
    }
    SM_FREE(l_table);
    return repaired;
}

YX_END_C
