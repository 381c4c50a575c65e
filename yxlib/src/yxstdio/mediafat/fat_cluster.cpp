/* Card file system, clusters: the block update through which every byte
 * reaches the card, byte transfers between memory and clusters split at
 * logical-block boundaries, and cluster allocation. */
#include "mediafat_internal.h"

static udword s_blockRewrites; /* blocks moved to a new physical block */

udword sm_BlockRewriteCount(void) { return s_blockRewrites; }

/* ---- Block update: the only way the file system writes the card ---------- */

/* The new bytes of one update: a run [offset, offset + count) from buf,
   or, for held updates, the whole sectors of a block image that `whole`
   marks (buf is then the image and the run the whole block). */
typedef struct {
    const ubyte* buf; /* the byte for block offset k is buf[k - offset] */
    udword offset;
    udword count;
    const ubyte* whole; /* NULL, or one flag per sector */
} new_bytes;

/* TRUE when every byte of the sector at `at` is new. */
static int nb_whole(const new_bytes* nb, udword at) {
    if (nb->whole != NULL) return nb->whole[at / FAT_SECTOR];
    return nb->offset <= at && nb->offset + nb->count >= at + FAT_SECTOR;
}

/* Lays the new bytes that fall in the sector at `at` over sec. */
static void nb_overlay(const new_bytes* nb, udword at, ubyte* sec) {
    if (nb->whole != NULL || nb->offset >= at + FAT_SECTOR || nb->offset + nb->count <= at) return;
    udword from = nb->offset > at ? nb->offset - at : 0;
    udword to = nb->offset + nb->count < at + FAT_SECTOR ? nb->offset + nb->count - at : FAT_SECTOR;
    sm_memcpy(sec + from, nb->buf + (at + from - nb->offset), to - from);
}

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
static ERR_CODE rewrite_block(udword drv_no, udword block, const new_bytes* nb, ubyte* sec, udword spb) {
    udword prev = 0;
    ERR_CODE err = smlGetNewSpecifiedBlock(drv_no, block, &prev);
    if (err != SM_OK) return err;
    s_blockRewrites++;
    ERR_CODE read_err = SM_OK;
    for (udword i = 1; i <= spb; i++) {
        udword s = i % spb;
        udword sec_start = s * FAT_SECTOR;
        if (nb_whole(nb, sec_start)) {
            /* Every byte of this sector is new, and of the ones after it up
               to the block's end that are: one write programs them in
               order, as one write each would. */
            udword run = 1;
            while (s != 0 && s + run < spb && nb_whole(nb, sec_start + run * FAT_SECTOR)) run++;
            err = smlWriteBlock(drv_no, block, sec_start, nb->buf + (sec_start - nb->offset), run * FAT_SECTOR);
            if (err != SM_OK) return err;
            i += run - 1;
            continue;
        }
        if (prev != 0) {
            /* An erased sector of the previous block reads as 0xFF. */
            int erased = FALSE;
            ERR_CODE r = sm_ReadPhysSectorOrErased(drv_no, prev, s, sec, &erased);
            if (r != SM_OK && r != ERR_ECC_CORRECTABLE && read_err == SM_OK) read_err = r;
        } else {
            sm_memset(sec, 0xFF, FAT_SECTOR);
        }
        nb_overlay(nb, sec_start, sec);
        err = smlWriteBlock(drv_no, block, sec_start, sec, FAT_SECTOR);
        if (err != SM_OK) return err;
    }
    if (prev != 0) err = smlDiscardPhysBlock(drv_no, prev);
    return read_err != SM_OK ? read_err : err;
}

static ERR_CODE update_now(udword drv_no, udword block, udword offset, const ubyte* p_buf, udword count,
                           udword spb) {
    ubyte* sec = smbAllocBuf();
    if (sec == NULL) return ERR_OUT_OF_MEMORY;
    ERR_CODE err;
    if (smlIsSpaceAvailable(drv_no, block, offset, count)) {
        err = program_in_place(drv_no, block, offset, p_buf, count, sec);
    } else {
        const new_bytes nb = {p_buf, offset, count, NULL};
        err = rewrite_block(drv_no, block, &nb, sec, spb);
    }
    smbFreeBuf(sec);
    return err;
}

/* ---- Held updates -------------------------------------------------------- */

/* While updates are held, the rewrites of one logical block that follow one
   another gather in memory and reach the card as one rewrite, when another
   block is written or the hold ends. A cut then finds the block as it was
   before the first of them or after the last: states that the rewrites one
   by one could leave as well, so nothing that their order guarantees is
   lost. An update that programs erased sectors in place is never held.
   A sector is taken into the image whole when it is first written to: as
   the card holds it, or 0xFF where it is erased. */
#define MAX_BLOCK_SECTORS 32 /* the largest logical block of any card */

typedef struct {
    int on;
    int pending;
    udword block;
    ubyte* bytes;          /* the block's image */
    ubyte taken[MAX_BLOCK_SECTORS];  /* the sectors the image holds */
    ERR_CODE read_err;     /* a sector that could not be read when taken */
} held_updates;

static held_updates s_held[MAX_DRIVE];

static udword block_bytes(udword drv_no) { return sm_BlockSectors(drv_no) * FAT_SECTOR; }

static ERR_CODE flush_held(udword drv_no) {
    held_updates* h = &s_held[drv_no];
    if (!h->pending) return SM_OK;
    h->pending = FALSE;
    ubyte* sec = smbAllocBuf();
    if (sec == NULL) return ERR_OUT_OF_MEMORY;
    const new_bytes nb = {h->bytes, 0, block_bytes(drv_no), h->taken};
    ERR_CODE err = rewrite_block(drv_no, h->block, &nb, sec, sm_BlockSectors(drv_no));
    smbFreeBuf(sec);
    /* A sector carried over as read is reported, as a rewrite reports it. */
    return err != SM_OK ? err : h->read_err;
}

/* Reads sector s of the block as the card holds it: erased bytes, and
   those of a block not yet on the card, read as 0xFF. */
static ERR_CODE read_card_sector(udword drv_no, udword block, udword s, ubyte* sec) {
    ERR_CODE err = smlReadBlock(drv_no, block, s * FAT_SECTOR, sec, FAT_SECTOR);
    if (err == ERR_INVALID_BLOCK) {
        sm_memset(sec, 0xFF, FAT_SECTOR);
        return SM_OK;
    }
    return err == ERR_ECC_CORRECTABLE ? SM_OK : err;
}

static void take_sectors(udword drv_no, udword offset, udword count) {
    held_updates* h = &s_held[drv_no];
    for (udword s = offset / FAT_SECTOR; s <= (offset + count - 1) / FAT_SECTOR; s++) {
        if (h->taken[s]) continue;
        h->taken[s] = TRUE;
        /* A sector written whole needs nothing from the card. */
        if (offset <= s * FAT_SECTOR && offset + count >= (s + 1) * FAT_SECTOR) continue;
        ERR_CODE err = read_card_sector(drv_no, h->block, s, h->bytes + s * FAT_SECTOR);
        if (err != SM_OK && h->read_err == SM_OK) h->read_err = err;
    }
}

static ERR_CODE hold_update(udword drv_no, udword block, udword offset, const ubyte* p_buf, udword count,
                            udword spb) {
    held_updates* h = &s_held[drv_no];
    if (!h->pending || h->block != block) {
        ERR_CODE err = flush_held(drv_no);
        if (err != SM_OK) return err;
        if (smlIsSpaceAvailable(drv_no, block, offset, count)) return update_now(drv_no, block, offset, p_buf, count, spb);
        sm_memset(h->taken, 0, sizeof h->taken);
        h->block = block;
        h->read_err = SM_OK;
        h->pending = TRUE;
    }
    take_sectors(drv_no, offset, count);
    sm_memcpy(h->bytes + offset, p_buf, count);
    return SM_OK;
}

void sm_HoldBlockUpdates(udword drv_no) {
    held_updates* h = &s_held[drv_no];
    udword bytes = block_bytes(drv_no);
    if (h->on || bytes == 0 || bytes > MAX_BLOCK_SECTORS * FAT_SECTOR) return;
    /* Without the memory, updates simply go out one by one. */
    h->bytes = (ubyte*)SM_MALLOC(bytes);
    if (h->bytes == NULL) return;
    h->pending = FALSE;
    h->on = TRUE;
}

ERR_CODE sm_ReleaseBlockUpdates(udword drv_no) {
    held_updates* h = &s_held[drv_no];
    if (!h->on) return SM_OK;
    ERR_CODE err = flush_held(drv_no);
    SM_FREE(h->bytes);
    h->bytes = NULL;
    h->on = FALSE;
    return err;
}

void sm_ForgetBlockUpdates(void) {
    for (udword d = 0; d < MAX_DRIVE; d++) {
        s_held[d].on = s_held[d].pending = FALSE;
        s_held[d].bytes = NULL;
    }
}

ERR_CODE smcUpdateBlock(udword drv_no, udword block, udword offset, const ubyte* p_buf, udword count) {
    if (count == 0) return SM_OK;
    sm_NoteChange();
    udword spb = sm_BlockSectors(drv_no);
    if (spb == 0 || offset + count > spb * FAT_SECTOR) return ERR_INTERNAL;
    if (s_held[drv_no].on) return hold_update(drv_no, block, offset, p_buf, count, spb);
    return update_now(drv_no, block, offset, p_buf, count, spb);
}

/* A read of the block whose updates are held sees them. */
static ERR_CODE read_held(udword drv_no, udword block, udword offset, ubyte* p_buf, udword count) {
    const held_updates* h = &s_held[drv_no];
    while (count > 0) {
        udword s = offset / FAT_SECTOR, in = offset % FAT_SECTOR;
        udword n = FAT_SECTOR - in < count ? FAT_SECTOR - in : count;
        if (h->taken[s]) {
            sm_memcpy(p_buf, h->bytes + offset, n);
        } else {
            ERR_CODE err = smlReadBlock(drv_no, block, offset, p_buf, n);
            if (err == ERR_INVALID_BLOCK) sm_memset(p_buf, 0xFF, n);
            else if (err != SM_OK && err != ERR_ECC_CORRECTABLE) return err;
        }
        p_buf += n;
        offset += n;
        count -= n;
    }
    return SM_OK;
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
    if (s_held[drv_no].pending && s_held[drv_no].block == block) return read_held(drv_no, block, offset, p_buf, count);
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
    return sm_LowestFreeCluster(drv_no, limit, p_cluster);
}
