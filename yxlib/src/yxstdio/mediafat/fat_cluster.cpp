/* Card file system, clusters: the block update through which every byte
 * reaches the card, byte transfers between memory and clusters split at
 * logical-block boundaries, and cluster allocation. */
#include "mediafat_internal.h"

static udword s_blockRewrites; /* blocks moved to a new physical block */

udword sm_BlockRewriteCount(void) { return s_blockRewrites; }

/* ---- Block update: the only way the file system writes the card ---------- */

static ERR_CODE program_in_place(udword drv_no, udword block, udword offset, const ubyte* p_buf, udword count,
                                 ubyte* sec) {
    udword first = offset / FAT_SECTOR, last = (offset + count - 1) / FAT_SECTOR;
    for (udword s = first; s <= last; s++) {
        udword sec_start = s * FAT_SECTOR;
        sm_memset(sec, 0xFF, FAT_SECTOR);
        udword from = offset > sec_start ? offset - sec_start : 0;
        udword to = offset + count < sec_start + FAT_SECTOR ? offset + count - sec_start : FAT_SECTOR;
        sm_memcpy(sec + from, p_buf + (sec_start + from - offset), to - from);
        ERR_CODE err = smlWriteBlock(drv_no, block, sec_start, sec, FAT_SECTOR);
        if (err != SM_OK) return err;
    }
    return SM_OK;
}

/* Moves the block to a fresh physical block: every sector is rebuilt from
   the previous block (or 0xFF) with the new bytes laid over it, so the new
   block is complete before the previous one is erased. Sector 0 is
   programmed last: the table build reads a block's address from its first
   sector only, so a new block cut short by a power loss carries no address
   and is taken for a free one, while the previous block still holds the
   logical block whole. A sector that reads
   back with an ECC error is carried over as read, and the copy goes on, so
   the other sectors of the block are not lost; the error is reported after
   the block is settled. A program error that the block layer could not
   absorb stops the copy and keeps the previous physical block on the card
   (not discarded), so its data survive for the next table build. */
static ERR_CODE rewrite_block(udword drv_no, udword block, udword offset, const ubyte* p_buf, udword count,
                              ubyte* sec, udword spb) {
    udword prev = 0;
    ERR_CODE err = smlGetNewSpecifiedBlock(drv_no, block, &prev);
    if (err != SM_OK) return err;
    s_blockRewrites++;
    ERR_CODE read_err = SM_OK;
    for (udword i = 1; i <= spb; i++) {
        udword s = i % spb;
        udword sec_start = s * FAT_SECTOR;
        if (offset <= sec_start && offset + count >= sec_start + FAT_SECTOR) {
            /* Every byte of this sector comes from the caller. */
            err = smlWriteBlock(drv_no, block, sec_start, p_buf + (sec_start - offset), FAT_SECTOR);
            if (err != SM_OK) return err;
            continue;
        }
        if (prev != 0 && !smlIsPhysSectorErased(drv_no, prev, s)) {
            ERR_CODE r = smlReadPhysBlock(drv_no, prev, sec_start, sec, FAT_SECTOR);
            if (r != SM_OK && r != ERR_ECC_CORRECTABLE && read_err == SM_OK) read_err = r;
        } else {
            sm_memset(sec, 0xFF, FAT_SECTOR);
        }
        if (offset < sec_start + FAT_SECTOR && offset + count > sec_start) {
            udword from = offset > sec_start ? offset - sec_start : 0;
            udword to = offset + count < sec_start + FAT_SECTOR ? offset + count - sec_start : FAT_SECTOR;
            sm_memcpy(sec + from, p_buf + (sec_start + from - offset), to - from);
        }
        err = smlWriteBlock(drv_no, block, sec_start, sec, FAT_SECTOR);
        if (err != SM_OK) return err;
    }
    if (prev != 0) err = smlDiscardPhysBlock(drv_no, prev);
    return read_err != SM_OK ? read_err : err;
}

ERR_CODE smcUpdateBlock(udword drv_no, udword block, udword offset, const ubyte* p_buf, udword count) {
    if (count == 0) return SM_OK;
    udword spb = sm_BlockSectors(drv_no);
    if (spb == 0 || offset + count > spb * FAT_SECTOR) return ERR_INTERNAL;
    ubyte* sec = smbAllocBuf();
    if (sec == NULL) return ERR_OUT_OF_MEMORY;
    ERR_CODE err;
    if (smlIsSpaceAvailable(drv_no, block, offset, count)) err = program_in_place(drv_no, block, offset, p_buf, count, sec);
    else err = rewrite_block(drv_no, block, offset, p_buf, count, sec, spb);
    smbFreeBuf(sec);
    return err;
}

/* ---- Cluster transfers --------------------------------------------------- */

/* First byte address of a cluster on the card; cluster 0 is the root. */
static ERR_CODE cluster_address(udword drv_no, udword cluster_no, udword offset, udword size, udword* p_addr) {
    if (cluster_no == 0) {
        if (offset + size > sm_RootBytes(drv_no) || offset + size < offset) return ERR_INTERNAL;
        *p_addr = s_rootStartSector[drv_no] * FAT_SECTOR + offset;
        return SM_OK;
    }
    if (!sm_IsDataCluster(drv_no, cluster_no)) return ERR_INCORRECT_FAT;
    if (offset + size > sm_ClusterBytes(drv_no) || offset + size < offset) return ERR_INTERNAL;
    udword spc = s_smInfo[drv_no].pbr.bpb.sectors_per_cluster;
    *p_addr = (s_clusterStartSector[drv_no] + (cluster_no - 2) * spc) * FAT_SECTOR + offset;
    return SM_OK;
}

typedef ERR_CODE (*block_op)(udword drv_no, udword block, udword offset, ubyte* p_buf, udword count);

static ERR_CODE read_op(udword drv_no, udword block, udword offset, ubyte* p_buf, udword count) {
    ERR_CODE err = smlReadBlock(drv_no, block, offset, p_buf, count);
    return err == ERR_ECC_CORRECTABLE ? SM_OK : err;
}

static ERR_CODE write_op(udword drv_no, udword block, udword offset, ubyte* p_buf, udword count) {
    return smcUpdateBlock(drv_no, block, offset, p_buf, count);
}

/* Splits a byte range at logical-block boundaries. */
static ERR_CODE transfer(udword drv_no, udword cluster_no, udword offset, ubyte* p_buf, udword size, block_op op) {
    if (size == 0) return SM_OK;
    udword addr;
    ERR_CODE err = cluster_address(drv_no, cluster_no, offset, size, &addr);
    if (err != SM_OK) return err;
    udword spb = sm_BlockSectors(drv_no);
    if (spb == 0) return ERR_INTERNAL;
    udword block_bytes = spb * FAT_SECTOR;
    while (size > 0) {
        udword block = addr / block_bytes, in_block = addr % block_bytes;
        udword n = block_bytes - in_block;
        if (n > size) n = size;
        err = op(drv_no, block, in_block, p_buf, n);
        if (err != SM_OK) return err;
        addr += n;
        p_buf += n;
        size -= n;
    }
    return SM_OK;
}

ERR_CODE smcReadCluster(udword drv_no, udword cluster_no, udword offset, ubyte* p_buf, udword size) {
    return transfer(drv_no, cluster_no, offset, p_buf, size, read_op);
}

ERR_CODE smcWriteCluster(udword drv_no, udword cluster_no, udword offset, const ubyte* p_buf, udword size) {
    /* The write path never stores through p_buf. */
    return transfer(drv_no, cluster_no, offset, (ubyte*)p_buf, size, write_op);
}

ERR_CODE smcSetCluster(udword drv_no, udword cluster_no, ubyte val) {
    if (cluster_no == 0) return ERR_INTERNAL;
    udword bytes = sm_ClusterBytes(drv_no);
    ubyte* buf = (ubyte*)SM_MALLOC(bytes);
    if (buf == NULL) return ERR_OUT_OF_MEMORY;
    sm_memset(buf, val, bytes);
    ERR_CODE err = smcWriteCluster(drv_no, cluster_no, 0, buf, bytes);
    SM_FREE(buf);
    return err;
}

ERR_CODE smcAllocCluster(udword drv_no, udword* p_cluster) {
    const sBPB* b = &s_smInfo[drv_no].pbr.bpb;
    if (b->sectors_per_cluster == 0) return ERR_NO_EMPTY_CLUSTER;
    udword limit = b->total_sectors / b->sectors_per_cluster;
    if (limit > s_fatTableIndexCount[drv_no]) limit = s_fatTableIndexCount[drv_no];
    for (udword c = 2; c < limit; c++) {
        if (sm_GetFAT(drv_no, c) == UNUSED_CLUSTER) {
            *p_cluster = c;
            return SM_OK;
        }
    }
    return ERR_NO_EMPTY_CLUSTER;
}
