/* Card file system: format, volume information and the FAT repair pass.
 * The format lays the partition record, the boot record, two FAT copies
 * and the root so that every cluster is exactly one logical block and the
 * first cluster starts a block. */
#include "mediafat_internal.h"

/* ---- Layout -------------------------------------------------------------- */

typedef struct {
    udword fs;         /* FS_FAT12 or FS_FAT16 */
    udword fat;        /* F: sectors per FAT copy */
    udword hidden;     /* H: first sector of the partition */
    udword partition;  /* sectors in the partition */
} layout;

// Works back from the first cluster: the system area is sized first, then the partition start is
// placed so that the area ends on a block boundary. With SpB 32 and LBpV 1000 on FAT12, F is 3,
// the system area is 23 sectors and H is 2 * 32 - 23 = 41, so cluster 2 starts at sector 64.
static void compute_layout(const sDEV_INFO* d, layout* l) {
    l->fs = d->allS <= 128000 ? FS_FAT12 : FS_FAT16;
    // Both forms round the table's byte count up to whole sectors: for FAT12, LBpV 1000 needs 1503
    // bytes, and 1502 / 512 + 1 = 3. The mount derives this size again from the cluster count
    // (fat_sectors) instead of reading sectors_in_fat, so the two results must agree.
    l->fat = l->fs == FS_FAT12 ? ((3 * d->LBpV + 6) / 2 - 1) / 512 + 1 : (2 * d->LBpV + 3) / 512 + 1;
    udword system = 1 + 2 * l->fat + 16;
    // Rounds up to whole blocks and adds one for the partition record. H therefore lies between
    // SpB and 2 * SpB - 1, which keeps the boot record in block 1 for any F; write_sm_info relies
    // on that.
    udword blocks = (system - 1) / d->SpB + 2;
    l->hidden = blocks * d->SpB - system;
    l->partition = d->CpV * d->HpC * d->SpH - l->hidden;
}

static void fill_info(const sDEV_INFO* d, const layout* l, const char* p_label, sSM_INFO* info) {
    sm_memset(info, 0, sizeof(*info));
    sPARTITION_ENTRY* pe = &info->mbr.partition_entry[0];
    pe->def_boot = 0x80;
    // Sectors count from 1 here, heads and cylinders from 0: H 41 with 16 sectors per track and 4
    // heads is cylinder 0, head 2, sector 10. The mount locates the boot record by
    // start_lba_sector, not by these three.
    pe->start_head = (l->hidden / d->SpH) % d->HpC;
    pe->start_sector = l->hidden % d->SpH + 1;
    pe->start_cyl = l->hidden / d->SpH / d->HpC;
    pe->pt_type = 0x01;
    pe->end_head = d->HpC - 1;
    pe->end_sector = d->SpH;
    pe->end_cyl = d->CpV - 1;
    pe->start_lba_sector = l->hidden;
    pe->total_available_sectors = l->partition;
    info->mbr.signature = 0x55AA;

    sPBR* pbr = &info->pbr;
    sm_cstrcpy((char*)pbr->oem_name, "SMFS1.0");
    sBPB* b = &pbr->bpb;
    b->bytes_per_sector = 512;
    b->sectors_per_cluster = d->SpB;
    b->reserved_sectors = 1;
    b->fat_num = 2;
    b->root_entry = 256;
    // The card's field has 16 bits, so a larger partition stores 0 here and its size in
    // huge_sectors. decode_pbr folds the two together again, so total_sectors is usable alone once
    // the volume is mounted.
    b->total_sectors = l->partition <= 0xFFFF ? l->partition : 0;
    b->format_type = 0xF8;
    b->sectors_in_fat = l->fat;
    b->sectors_per_track = d->SpH;
    b->head_num = d->HpC;
    b->hidden_sectors = l->hidden;
    b->huge_sectors = l->partition > 0xFFFF ? l->partition : 0;
    pbr->drive_num = 0x80;
    pbr->ext_boot_signature = 0x29;
    // Spaces fill what a short label leaves; a label over 11 bytes is cut.
    sm_memset(pbr->vol_label, ' ', 11);
    udword n = p_label != NULL ? sm_cstrlen(p_label) : 0;
    sm_memcpy(pbr->vol_label, p_label, n > 11 ? 11 : n);
    pbr->file_sys_type = l->fs;
    pbr->signature = 0x55AA;
}

/* ---- Record encoding ----------------------------------------------------- */

static void put16(ubyte* p, udword v) {
    // Low byte first, whatever the processor's own byte order: 0x1234 is stored as 34 12.
    p[0] = (ubyte)v;
    p[1] = (ubyte)(v >> 8);
}

static void put32(ubyte* p, udword v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

static void encode_mbr(const sMBR* mbr, ubyte* s) {
    const sPARTITION_ENTRY* pe = &mbr->partition_entry[0];
    sm_memset(s, 0, FAT_SECTOR);
    s[0x1BE] = (ubyte)pe->def_boot;
    s[0x1BF] = (ubyte)pe->start_head;
    // The cylinder has ten bits: its top two share this byte with the six-bit sector. Cylinder 499
    // (0x1F3) puts 0x40 here and 0xF3 in the next byte.
    s[0x1C0] = (ubyte)((pe->start_sector & 0x3F) | ((pe->start_cyl >> 2) & 0xC0));
    s[0x1C1] = (ubyte)pe->start_cyl;
    s[0x1C2] = (ubyte)pe->pt_type;
    s[0x1C3] = (ubyte)pe->end_head;
    s[0x1C4] = (ubyte)((pe->end_sector & 0x3F) | ((pe->end_cyl >> 2) & 0xC0));
    s[0x1C5] = (ubyte)pe->end_cyl;
    put32(s + 0x1C6, pe->start_lba_sector);
    put32(s + 0x1CA, pe->total_available_sectors);
    s[0x1FE] = 0x55;
    s[0x1FF] = 0xAA;
}

static void encode_pbr(const sPBR* pbr, ubyte* s) {
    const sBPB* b = &pbr->bpb;
    sm_memset(s, 0, FAT_SECTOR);
    s[0] = 0xE9;
    sm_memcpy(s + 3, pbr->oem_name, 8);
    put16(s + 0x0B, b->bytes_per_sector);
    s[0x0D] = (ubyte)b->sectors_per_cluster;
    put16(s + 0x0E, b->reserved_sectors);
    s[0x10] = (ubyte)b->fat_num;
    put16(s + 0x11, b->root_entry);
    put16(s + 0x13, b->total_sectors);
    s[0x15] = (ubyte)b->format_type;
    put16(s + 0x16, b->sectors_in_fat);
    put16(s + 0x18, b->sectors_per_track);
    put16(s + 0x1A, b->head_num);
    put32(s + 0x1C, b->hidden_sectors);
    put32(s + 0x20, b->huge_sectors);
    s[0x24] = (ubyte)pbr->drive_num;
    s[0x25] = (ubyte)pbr->reserved;
    s[0x26] = (ubyte)pbr->ext_boot_signature;
    put32(s + 0x27, pbr->vol_id);
    sm_memcpy(s + 0x2B, pbr->vol_label, 11);
    // decode_pbr tells the FAT type from these eight bytes, padding included; with any other text
    // the mount is refused.
    sm_memcpy(s + 0x36, pbr->file_sys_type == FS_FAT16 ? "FAT16   " : "FAT12   ", 8);
    s[0x1FE] = 0x55;
    s[0x1FF] = 0xAA;
}

/* ---- Writing ------------------------------------------------------------- */

static ERR_CODE write_sector(udword drv, udword spb, udword sector, const ubyte* buf) {
    // With 32 sectors per block, sector 41 is block 1, byte offset 9 * 512 = 4608.
    return smlWriteBlock(drv, sector / spb, (sector % spb) * FAT_SECTOR, buf, FAT_SECTOR);
}

static ERR_CODE renew_block(udword drv, udword block) {
    udword prev = 0;
    ERR_CODE err = smlGetNewSpecifiedBlock(drv, block, &prev);
    // A prev still at 0 means there is no earlier physical block to discard.
    if (err == SM_OK && prev != 0) smlDiscardPhysBlock(drv, prev);
    return err;
}

static ERR_CODE write_sm_info(udword drv, const sSM_INFO* info, udword spb, ubyte* buf) {
    // Blocks 0 and 1 hold everything written here, since the boot record lies in block 1. Both get
    // new physical blocks before the first sector is written.
    ERR_CODE err = renew_block(drv, 0);
    if (err == SM_OK) err = renew_block(drv, 1);
    if (err != SM_OK) return err;
    sm_memset(buf, 0, FAT_SECTOR);
    for (udword s = 1; s < spb && err == SM_OK; s++) err = write_sector(drv, spb, s, buf);
    if (err != SM_OK) return err;
    encode_mbr(&info->mbr, buf);
    // The partition record goes in after the rest of block 0 has been cleared without error.
    err = write_sector(drv, spb, 0, buf);
    if (err != SM_OK) return err;
    udword boot = info->mbr.partition_entry[0].start_lba_sector;
    sm_memset(buf, 0, FAT_SECTOR);
    for (udword s = spb; s < boot && err == SM_OK; s++) err = write_sector(drv, spb, s, buf);
    if (err != SM_OK) return err;
    encode_pbr(&info->pbr, buf);
    return write_sector(drv, spb, boot, buf);
}

ERR_CODE sm_WriteSMInfo(udword drv_no, const sSM_INFO* p_sm_info) {
    const sDEV_INFO* dev = NULL;
    ERR_CODE err = smlGetDeviceInfo(drv_no, &dev);
    if (err != SM_OK) return err;
    ubyte* buf = smbAllocBuf();
    if (buf == NULL) return ERR_OUT_OF_MEMORY;
    err = write_sm_info(drv_no, p_sm_info, dev->SpB, buf);
    smbFreeBuf(buf);
    return err;
}

/* Both FAT copies and the empty root, sector after sector. */
static ERR_CODE write_fats_and_root(udword drv, const layout* l, udword spb, ubyte* buf) {
    // The counter runs on through both copies and the root, so it ends at the first cluster's
    // sector.
    udword s = l->hidden + 1;
    for (udword copy = 0; copy < 2; copy++) {
        for (udword i = 0; i < l->fat; i++) {
            sm_memset(buf, 0, FAT_SECTOR);
            if (i == 0) {
                // find_fat_copy accepts a copy only if it begins F8 FF FF, so both copies need
                // these bytes.
                buf[0] = 0xF8;
                buf[1] = 0xFF;
                buf[2] = 0xFF;
                /* FAT16 entry 1 all ones: the volume is clean and had no
                   I/O errors, as other FAT tools expect of a fresh one. */
                if (l->fs == FS_FAT16) buf[3] = 0xFF;
            }
            ERR_CODE err = write_sector(drv, spb, s++, buf);
            if (err != SM_OK) return err;
        }
    }
    sm_memset(buf, 0, FAT_SECTOR);
    for (udword i = 0; i < 16; i++) {
        ERR_CODE err = write_sector(drv, spb, s++, buf);
        if (err != SM_OK) return err;
    }
    return SM_OK;
}

ERR_CODE smFormatVol(const char* p_volumn_name, const char* p_label, udword format_id, udword* p_bad_count) {
    udword drv = sm_GetDrvNo(p_volumn_name);
    if (drv >= MAX_DRIVE) return ERR_INVALID_PARAM;
    /* Handles into the old volume end here, whatever the format does. */
    s_fatFlag[drv] = FAT_NOT_INITIALIZED;
    sm_ReleaseAllOpened(drv);
    udword bad = 0;
    ERR_CODE err = smlFormatVol(drv, format_id == FORMAT_RESCUE ? LPT_FORMAT_RESCUE : LPT_FORMAT_NORMAL, &bad);
    if (err != SM_OK) return err;
    if (p_bad_count != NULL) *p_bad_count = bad;

    const sDEV_INFO* dev = NULL;
    err = smlGetDeviceInfo(drv, &dev);
    if (err != SM_OK) return err;
    layout l;
    compute_layout(dev, &l);
    fill_info(dev, &l, p_label, &s_smInfo[drv]);
    err = sm_WriteSMInfo(drv, &s_smInfo[drv]);
    if (err != SM_OK) return err;
    // The sector after the root starts a block, so this is the last block of the system area: (41
    // + 6 + 16) / 32 = 1 in the example above, and the loop does nothing. It starts at 2 because
    // renewing block 1 again would discard the boot record just written.
    udword last_system = (l.hidden + 2 * l.fat + 16) / dev->SpB;
    for (udword b = 2; b <= last_system; b++) renew_block(drv, b);

    ubyte* buf = smbAllocBuf();
    if (buf == NULL) return ERR_OUT_OF_MEMORY;
    err = write_fats_and_root(drv, &l, dev->SpB, buf);
    smbFreeBuf(buf);
    if (err != SM_OK) return err;
    // Mounts from what is now on the card, replacing the values fill_info left in s_smInfo.
    return sm_FATInit(drv);
}

/* ---- Volume information -------------------------------------------------- */

ERR_CODE smGetVolInfo(const char* p_volumn_name, sVOL_INFO* p_info) {
    if (p_info == NULL) return ERR_INVALID_PARAM;
    udword drv;
    ERR_CODE err = sm_EnterDrive(p_volumn_name, &drv);
    if (err != SM_OK) return err;
    const sBPB* b = &s_smInfo[drv].pbr.bpb;
    udword c = b->sectors_per_cluster;
    udword n = b->total_sectors / c + 1;
    sm_memset(p_info, 0, sizeof(*p_info));
    p_info->total_size = n * c * 512;
    p_info->sector_per_cluster = c;
    p_info->sector_size = 512;
    /* Free space is what the allocator can hand out: clusters below
       total_sectors / c that the table marks free. */
    udword alloc_limit = b->total_sectors / c;
    // The last index is one past the table; sm_GetFAT checks the bound and returns 0 there, so the
    // array must not be read directly.
    for (udword i = 2; i <= n + 1; i++) {
        udword v = sm_GetFAT(drv, i);
        if (v == UNUSED_CLUSTER) p_info->free_size += i < alloc_limit ? c * 512 : 0;
        else if (v == DEFECTIVE_CLUSTER) p_info->bad_cluster_num++;
        else p_info->used_size += c * 512;
    }
    return SM_OK;
}

/* ---- FAT repair ---------------------------------------------------------- */

#define MARK_NEW 0
#define MARK_CHAIN 1 /* on the chain being followed */
// Settled: either kept or already freed. The table entry tells which.
#define MARK_DONE 2

typedef struct {
    udword drv;
    int erase;        /* clusters are whole blocks: their blocks may be erased */
    udword first_block;
    udword spb;
    ERR_CODE last;    /* result of the last erase */
} repair;

static void erase_cluster(repair* rp, udword k) {
    if (!rp->erase) return;
    // Cluster 2 is the first data cluster, hence the - 2: with first_block 2, cluster 5 is logical
    // block 5. A result of 0 is taken as no physical block, so there is nothing to erase.
    udword pba = YxGetPbaFromLba(rp->first_block + k - 2);
    if (pba == 0) return;
    rp->last = smpFlashEraseBlock(rp->drv, pba * rp->spb * 512);
}

/* Follows the chain from k; frees it when it ends in a free or defective
   entry, leaves the table, or loops back on itself. */
static void repair_chain(repair* rp, udword k, ubyte* mark, uword* list) {
    udword drv = rp->drv, count = s_fatTableIndexCount[drv], n = 0;
    int sound = 0;
    udword c = k;
    while (n < count) {
        // Clusters 5 -> 6 -> 5 stop here with both listed and sound still 0, so both are freed.
        // This check also keeps a cluster from being listed twice.
        if (mark[c] == MARK_CHAIN) break; /* a loop */
        udword v = sm_GetFAT(drv, c);
        if (v == UNUSED_CLUSTER || v == DEFECTIVE_CLUSTER) break;
        mark[c] = MARK_CHAIN;
        list[n++] = (uword)c;
        if (v == LAST_CLUSTER) {
            sound = 1;
            break;
        }
        if (!sm_IsDataCluster(drv, v)) break;
        // A freed cluster is also MARK_DONE, so the entry must be checked too. A link to a freed
        // one goes round once more, meets the free entry and makes this chain unsound.
        if (mark[v] == MARK_DONE && sm_GetFAT(drv, v) != UNUSED_CLUSTER) {
            /* Joins a chain already found sound. */
            sound = 1;
            break;
        }
        c = v;
    }
    // Every listed cluster leaves MARK_CHAIN here, so a later call cannot mistake this chain for a
    // loop of its own.
    for (udword i = 0; i < n; i++) {
        mark[list[i]] = MARK_DONE;
        if (sound) continue;
        erase_cluster(rp, list[i]);
        // Changes the table in memory and marks its sector dirty. Nothing in this pass writes the
        // FAT back; that waits for sm_FATUpdate or sm_FATWriteAll.
        sm_SetFAT(drv, list[i], UNUSED_CLUSTER);
    }
}

ERR_CODE YxRcoverFAT(void) {
    const udword drv = 0;
    // Reloads the table even if the drive is mounted, so table changes not yet written back are
    // dropped and open handles released.
    ERR_CODE err = sm_FATInit(drv);
    if (err != SM_OK) return err;
    udword count = s_fatTableIndexCount[drv];
    ubyte* mark = (ubyte*)SM_MALLOC(count);
    // Room for every entry, as a chain lists each cluster at most once. Sixteen bits suffice
    // because check_pbr limits the cluster count.
    uword* list = (uword*)SM_MALLOC(count * sizeof(uword));
    if (mark == NULL || list == NULL) {
        /* Nothing is changed without the work memory. */
        if (mark != NULL) SM_FREE(mark);
        if (list != NULL) SM_FREE(list);
        return ERR_OUT_OF_MEMORY;
    }
    sm_memset(mark, MARK_NEW, count);
    const sDEV_INFO* dev = NULL;
    smlGetDeviceInfo(drv, &dev);
    repair rp;
    rp.drv = drv;
    rp.spb = dev != NULL ? dev->SpB : 0;
    // Erasing works on whole blocks, so it needs clusters of exactly one block, starting on a
    // block boundary; otherwise it would take a neighbour's data. Without device information spb
    // is 0, which turns erasing off and avoids the division, while the table is still repaired.
    rp.erase = rp.spb != 0 && s_smInfo[drv].pbr.bpb.sectors_per_cluster == rp.spb &&
               s_clusterStartSector[drv] % rp.spb == 0;
    rp.first_block = rp.spb != 0 ? s_clusterStartSector[drv] / rp.spb : 0;
    rp.last = SM_OK;
    for (udword k = 2; k < count; k++) {
        if (mark[k] == MARK_DONE) continue;
        udword v = sm_GetFAT(drv, k);
        if (v == UNUSED_CLUSTER) {
            // Free clusters are erased too if a physical block is still mapped to them.
            erase_cluster(&rp, k);
            mark[k] = MARK_DONE;
        } else if (v == LAST_CLUSTER) {
            // A chain's end is sound by itself; a chain that reaches it later joins it.
            mark[k] = MARK_DONE;
        } else if (v != DEFECTIVE_CLUSTER) {
            repair_chain(&rp, k, mark, list);
        }
    }
    SM_FREE(list);
    SM_FREE(mark);
    return rp.last;
}
