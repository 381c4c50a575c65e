/* Card file system, volume half: drive names, card events, the lazy mount
 * of the partition and boot records, and the in-memory FAT with its
 * write-back. */
#include "mediafat_internal.h"

char s_drvName[MAX_DRIVE][MAX_DRIVE_NAME_LEN + 1];
sSM_INFO s_smInfo[MAX_DRIVE];
udword s_fat1StartSector[MAX_DRIVE];
udword s_fatTableIndexCount[MAX_DRIVE];
udword s_fat1Sectors[MAX_DRIVE];
udword s_rootStartSector[MAX_DRIVE];
udword s_rootSectors[MAX_DRIVE];
udword s_clusterStartSector[MAX_DRIVE];
udword s_cacheSize[MAX_DRIVE];
uword* s_fat[MAX_DRIVE];
int s_fatFlag[MAX_DRIVE];
int bNoFATUpdate[MAX_DRIVE];
int bInnerNoFATUpdate[MAX_DRIVE];

/* The FAT sectors in which the table in memory differs from the card's
   FAT, as a range [first, end): a write-back writes only those (in every
   copy), and one with nothing changed is skipped. */
static udword s_dirtyFirst[MAX_DRIVE];
static udword s_dirtyEnd[MAX_DRIVE];

/* Every cluster in [2, s_freeFrom) is taken: the search for a free cluster
   starts there, and a freed cluster below it moves it back, so the search
   finds the lowest free cluster without walking the taken ones again. A
   mount starts it at 2; the table read from the card decides the rest. */
static udword s_freeFrom[MAX_DRIVE];

/* Bumped by every change of the card's contents or of the FAT in memory,
   and by every mount: a saved position in a directory holds while it
   stays the same. */
static udword s_changes;

udword sm_ChangeCount(void) { return s_changes; }
void sm_NoteChange(void) { s_changes++; }

static SM_CARD_CALLBACK s_pfCBInserted;
static SM_CARD_CALLBACK s_pfCBEjected;

static const char s_versionText[] = "2.22";
static const char s_defaultDrive[] = "yx";

/* ---- Small decoders ------------------------------------------------------ */

static udword get16(const ubyte* p) { return (udword)p[0] | (udword)p[1] << 8; }
static udword get32(const ubyte* p) { return get16(p) | get16(p + 2) << 16; }

udword sm_BlockSectors(udword drv_no) {
    const sDEV_INFO* dev = NULL;
    if (smlGetDeviceInfo(drv_no, &dev) != SM_OK || dev == NULL || dev->SpB == 0) return 0;
    return dev->SpB;
}

/* ---- FAT table access ---------------------------------------------------- */

udword sm_GetFAT(udword drv_no, udword cluster) {
    if (s_fat[drv_no] == NULL || cluster >= s_fatTableIndexCount[drv_no]) return 0;
    return s_fat[drv_no][cluster];
}

static int fat_dirty(udword drv_no) { return s_dirtyFirst[drv_no] < s_dirtyEnd[drv_no]; }

static void mark_dirty(udword drv_no, udword first, udword end) {
    if (end > s_fat1Sectors[drv_no]) end = s_fat1Sectors[drv_no];
    if (first >= end) return;
    if (!fat_dirty(drv_no)) {
        s_dirtyFirst[drv_no] = first;
        s_dirtyEnd[drv_no] = end;
        return;
    }
    if (first < s_dirtyFirst[drv_no]) s_dirtyFirst[drv_no] = first;
    if (end > s_dirtyEnd[drv_no]) s_dirtyEnd[drv_no] = end;
}

static void mark_all_dirty(udword drv_no) { mark_dirty(drv_no, 0, s_fat1Sectors[drv_no]); }

/* The FAT sectors that hold an entry's bytes: a FAT12 entry takes a byte
   and a half and may straddle two sectors. */
static void mark_entry_dirty(udword drv_no, udword cluster) {
    udword first_byte, last_byte;
    if (s_smInfo[drv_no].pbr.file_sys_type == FS_FAT12) {
        first_byte = cluster * 3 / 2;
        last_byte = first_byte + 1;
    } else {
        first_byte = cluster * 2;
        last_byte = first_byte + 1;
    }
    mark_dirty(drv_no, first_byte / FAT_SECTOR, last_byte / FAT_SECTOR + 1);
}

void sm_SetFAT(udword drv_no, udword cluster, udword val) {
    if (s_fat[drv_no] == NULL || cluster >= s_fatTableIndexCount[drv_no]) return;
    if (s_fat[drv_no][cluster] == (uword)val) return;
    s_fat[drv_no][cluster] = (uword)val;
    mark_entry_dirty(drv_no, cluster);
    if (val == UNUSED_CLUSTER && cluster < s_freeFrom[drv_no]) s_freeFrom[drv_no] = cluster < 2 ? 2 : cluster;
    s_changes++;
}

ERR_CODE sm_LowestFreeCluster(udword drv_no, udword limit, udword* p_cluster) {
    udword c = s_freeFrom[drv_no] < 2 ? 2 : s_freeFrom[drv_no];
    while (c < limit && sm_GetFAT(drv_no, c) != UNUSED_CLUSTER) c++;
    s_freeFrom[drv_no] = c;
    if (c >= limit) return ERR_NO_EMPTY_CLUSTER;
    *p_cluster = c;
    return SM_OK;
}

udword sm_ClusterBytes(udword drv_no) { return s_smInfo[drv_no].pbr.bpb.sectors_per_cluster * FAT_SECTOR; }
udword sm_RootBytes(udword drv_no) { return s_rootSectors[drv_no] * FAT_SECTOR; }

int sm_IsDataCluster(udword drv_no, udword cluster) {
    return cluster >= 2 && cluster < s_fatTableIndexCount[drv_no];
}

udword sm_DataClusterCount(udword drv_no) {
    return s_fatTableIndexCount[drv_no] > 2 ? s_fatTableIndexCount[drv_no] - 2 : 0;
}

ERR_CODE sm_FreeChain(udword drv_no, udword cluster) {
    /* A chain never holds more clusters than the table: a longer walk loops. */
    for (udword steps = 0; steps < s_fatTableIndexCount[drv_no]; steps++) {
        if (!sm_IsDataCluster(drv_no, cluster)) return ERR_INCORRECT_FAT;
        udword next = sm_GetFAT(drv_no, cluster);
        if (next == UNUSED_CLUSTER) return ERR_INCORRECT_FAT;
        sm_SetFAT(drv_no, cluster, UNUSED_CLUSTER);
        if (next == LAST_CLUSTER) return SM_OK;
        if (next == DEFECTIVE_CLUSTER) return ERR_INCORRECT_FAT;
        cluster = next;
    }
    return ERR_INCORRECT_FAT;
}

ERR_CODE sm_ChainLength(udword drv_no, udword first, udword* p_len) {
    *p_len = 0;
    udword cluster = first;
    for (udword steps = 0; steps < s_fatTableIndexCount[drv_no]; steps++) {
        if (!sm_IsDataCluster(drv_no, cluster)) return ERR_INCORRECT_FAT;
        udword next = sm_GetFAT(drv_no, cluster);
        if (next == UNUSED_CLUSTER || next == DEFECTIVE_CLUSTER) return ERR_INCORRECT_FAT;
        (*p_len)++;
        if (next == LAST_CLUSTER) return SM_OK;
        cluster = next;
    }
    return ERR_INCORRECT_FAT; /* more steps than clusters: a loop */
}

void sm_GetTime(sTIME* p_time) {
    ubyte raw[8];
    if (smfsGetTime(raw) != 1) return;
    p_time->msec = raw[0];
    p_time->sec = raw[1];
    p_time->min = raw[2];
    p_time->hour = raw[3];
    p_time->day = raw[4];
    p_time->month = raw[5];
    p_time->year = (unsigned short)(raw[6] | raw[7] << 8);
}

/* ---- Initialisation, names, callbacks ------------------------------------ */

void sm_FATInitDefaultValue(void) {
    for (udword d = 0; d < MAX_DRIVE; d++) {
        s_fatFlag[d] = FAT_NOT_INITIALIZED;
        bNoFATUpdate[d] = FALSE;
        bInnerNoFATUpdate[d] = FALSE;
        if (s_fat[d] != NULL) SM_FREE(s_fat[d]);
        s_fat[d] = NULL;
        s_fatTableIndexCount[d] = 0;
        sm_ReleaseAllOpened(d);
    }
    s_pfCBInserted = NULL;
    s_pfCBEjected = NULL;
}

void sm_FATForgetMemory(void) {
    sm_ForgetBlockUpdates();
    for (udword d = 0; d < MAX_DRIVE; d++) {
        s_fat[d] = NULL;
        s_fatTableIndexCount[d] = 0;
        s_openedFile[d] = NULL;
        s_fatFlag[d] = FAT_NOT_INITIALIZED;
    }
}

ERR_CODE smInit(void) {
    ubyte raw[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    smfsGetTime(raw);
    SM_SRAND(raw[1]);
    smbBufPoolInit();
    sm_IOInitDefaultValue();
    sm_LPTInitDefaultValue();
    sm_FATInitDefaultValue();
    for (udword d = 0; d < MAX_DRIVE; d++) sm_cstrcpy(s_drvName[d], s_defaultDrive);
    if (smfsUserInit() != 0) return ERR_INTERNAL;
    return SM_OK;
}

ERR_CODE smMountVol(udword drv_no, const char* p_volumn_name) {
    if (drv_no >= MAX_DRIVE || p_volumn_name == NULL) return ERR_INVALID_PARAM;
    if (sm_cstrlen(p_volumn_name) > MAX_DRIVE_NAME_LEN) return ERR_INVALID_PARAM;
    sm_cstrcpy(s_drvName[drv_no], p_volumn_name);
    return SM_OK;
}

ERR_CODE smUnmountVol(udword drv_no) {
    if (drv_no >= MAX_DRIVE) return ERR_INVALID_PARAM;
    sm_cstrcpy(s_drvName[drv_no], s_defaultDrive);
    return SM_OK;
}

udword sm_GetDrvNo(const char* p_name) {
    if (p_name == NULL) return MAX_DRIVE;
    udword colon = 0;
    while (colon <= MAX_DRIVE_NAME_LEN && p_name[colon] != '\0' && p_name[colon] != ':') colon++;
    if (colon > MAX_DRIVE_NAME_LEN || p_name[colon] != ':') return MAX_DRIVE;
    for (udword d = 0; d < MAX_DRIVE; d++) {
        if (sm_cstrlen(s_drvName[d]) == colon && sm_memcmp(s_drvName[d], p_name, colon) == 0) return d;
    }
    return MAX_DRIVE;
}

ERR_CODE smRegisterCallBack(udword drv_no, udword func_id, SM_CARD_CALLBACK pFunc) {
    (void)drv_no;
    if (func_id == CALLBACK_CARD_INSERT) s_pfCBInserted = pFunc;
    else if (func_id == CALLBACK_CARD_EJECT) s_pfCBEjected = pFunc;
    else return ERR_INVALID_PARAM;
    return SM_OK;
}

ERR_CODE smUnregisterCallBack(udword drv_no, udword func_id) { return smRegisterCallBack(drv_no, func_id, NULL); }

void SMCBCardInserted(udword drv_no) {
    if (s_pfCBInserted != NULL) s_pfCBInserted(drv_no);
}

void SMCBCardEjected(udword drv_no) {
    if (s_pfCBEjected != NULL) s_pfCBEjected(drv_no);
    if (drv_no < MAX_DRIVE) s_fatFlag[drv_no] = FAT_NOT_INITIALIZED;
}

ERR_CODE smGetVersionInfo(sVERSION* p_version) {
    static const char prefix[] = "SmartMedia File System v";
    if (p_version == NULL) return ERR_INVALID_PARAM;
    sm_cstrcpy(p_version->acInfo, prefix);
    sm_cstrcpy(p_version->acInfo + sizeof(prefix) - 1, s_versionText);
    int major = 0, minor = 0;
    const char* p = s_versionText;
    for (int n = 0; n < 2 && *p >= '0' && *p <= '9'; n++) major = major * 10 + (*p++ - '0');
    if (*p == '.') p++;
    for (int n = 0; n < 2 && *p >= '0' && *p <= '9'; n++) minor = minor * 10 + (*p++ - '0');
    p_version->iMajorVersion = major;
    p_version->iMinorVersion = minor;
    return SM_OK;
}

/* ---- No-update mode ------------------------------------------------------ */

ERR_CODE sm_EnterDrive(const char* p_name, udword* p_drv) {
    udword drv = sm_GetDrvNo(p_name);
    if (drv >= MAX_DRIVE) return ERR_INVALID_PARAM;
    ERR_CODE err = sm_PreFAT(drv);
    if (err != SM_OK) return err;
    *p_drv = drv;
    return SM_OK;
}

ERR_CODE smNoFATUpdate(const char* p_volumn_name) {
    udword drv;
    ERR_CODE err = sm_EnterDrive(p_volumn_name, &drv);
    if (err != SM_OK) return err;
    bNoFATUpdate[drv] = TRUE;
    return SM_OK;
}

ERR_CODE smFATUpdate(const char* p_volumn_name) {
    udword drv;
    ERR_CODE err = sm_EnterDrive(p_volumn_name, &drv);
    if (err != SM_OK) return err;
    bNoFATUpdate[drv] = FALSE;
    mark_all_dirty(drv); /* asked for: every copy is written whole */
    sm_FATUpdate(drv);
    return SM_OK;
}

int sm_InnerNoFATUpdate(udword drv_no) {
    if (bNoFATUpdate[drv_no] || bInnerNoFATUpdate[drv_no]) return FALSE;
    bInnerNoFATUpdate[drv_no] = TRUE;
    return TRUE;
}

int sm_InnerFATUpdate(udword drv_no) {
    bInnerNoFATUpdate[drv_no] = FALSE;
    sm_FATUpdate(drv_no);
    return TRUE;
}

/* ---- Mount --------------------------------------------------------------- */

static void decode_mbr(const ubyte* s, sMBR* mbr) {
    sPARTITION_ENTRY* pe = &mbr->partition_entry[0];
    sm_memset(mbr, 0, sizeof(*mbr));
    pe->def_boot = s[0x1BE];
    pe->start_head = s[0x1BF];
    pe->start_sector = (udword)(s[0x1C0] & 0x3F) - 1;
    pe->start_cyl = s[0x1C1] | (udword)(s[0x1C0] & 0xC0) << 2;
    pe->pt_type = s[0x1C2];
    pe->end_head = s[0x1C3];
    pe->end_sector = (udword)(s[0x1C4] & 0x3F) - 1;
    pe->end_cyl = s[0x1C5] | (udword)(s[0x1C4] & 0xC0) << 2;
    pe->start_lba_sector = get32(s + 0x1C6);
    pe->total_available_sectors = get32(s + 0x1CA);
    mbr->signature = (udword)s[0x1FE] << 8 | s[0x1FF];
}

static void decode_pbr(const ubyte* s, sPBR* pbr) {
    static const char fat12[] = "FAT12   ";
    static const char fat16[] = "FAT16   ";
    sm_memset(pbr, 0, sizeof(*pbr));
    sm_memcpy(pbr->oem_name, s + 3, 8);
    sBPB* b = &pbr->bpb;
    b->bytes_per_sector = get16(s + 0x0B);
    b->sectors_per_cluster = s[0x0D];
    b->reserved_sectors = get16(s + 0x0E);
    b->fat_num = s[0x10];
    b->root_entry = get16(s + 0x11);
    b->total_sectors = get16(s + 0x13);
    b->format_type = s[0x15];
    b->sectors_in_fat = get16(s + 0x16);
    b->sectors_per_track = get16(s + 0x18);
    b->head_num = get16(s + 0x1A);
    b->hidden_sectors = get32(s + 0x1C);
    b->huge_sectors = get32(s + 0x20);
    pbr->drive_num = s[0x24];
    pbr->reserved = s[0x25];
    pbr->ext_boot_signature = s[0x26];
    pbr->vol_id = get32(s + 0x27);
    sm_memcpy(pbr->vol_label, s + 0x2B, 11);
    if (sm_memcmp(s + 0x36, fat12, 8) == 0) pbr->file_sys_type = FS_FAT12;
    else if (sm_memcmp(s + 0x36, fat16, 8) == 0) pbr->file_sys_type = FS_FAT16;
    else pbr->file_sys_type = FS_UNKNOWN;
    pbr->signature = (udword)s[0x1FE] << 8 | s[0x1FF];
    if (b->total_sectors == 0) b->total_sectors = b->huge_sectors;
}

static ERR_CODE check_pbr(const sPBR* pbr) {
    const sBPB* b = &pbr->bpb;
    if (pbr->file_sys_type == FS_UNKNOWN || pbr->signature != 0x55AA) return ERR_INVALID_PBR;
    if (b->bytes_per_sector != 512 || b->fat_num < 1 || b->fat_num > 16 || b->root_entry == 0) return ERR_INVALID_PBR;
    if (b->format_type != 0xF8 || b->fat_num > 2) return ERR_INVALID_PBR;
    /* A cluster is a power of two of sectors, at most 128 (64 KiB); 0 would
       divide by zero below. No clusters at all leaves nothing to mount. */
    udword spc = b->sectors_per_cluster;
    if (spc == 0 || spc > 128 || (spc & (spc - 1)) != 0) return ERR_INVALID_PBR;
    if (b->total_sectors / spc == 0) return ERR_INVALID_PBR;
    /* The in-memory table holds 16-bit cluster numbers below the marks. */
    if (b->total_sectors / b->sectors_per_cluster + 2 > DEFECTIVE_CLUSTER) return ERR_INVALID_PBR;
    return SM_OK;
}

/* FAT size in sectors from the entry count (a byte count that is already a
   multiple of 512 gets one sector more). */
static udword fat_sectors(udword fs_type, udword n) {
    udword bytes = fs_type == FS_FAT12 ? (3 * n + 6) / 2 : 2 * n + 4;
    return (bytes + 512 - bytes % 512) / 512;
}

/* The volume must lie on the card: its sectors from the boot record on,
   and the FATs and root before the first cluster. */
static ERR_CODE check_fit(udword drv_no, const sDEV_INFO* dev) {
    udword lba = s_smInfo[drv_no].mbr.partition_entry[0].start_lba_sector;
    udword total = s_smInfo[drv_no].pbr.bpb.total_sectors;
    if (total > dev->allS || lba > dev->allS - total) return ERR_INVALID_PBR;
    if (s_clusterStartSector[drv_no] > lba + total) return ERR_INVALID_PBR;
    return SM_OK;
}

static void compute_geometry(udword drv_no) {
    const sBPB* b = &s_smInfo[drv_no].pbr.bpb;
    udword n = b->total_sectors / b->sectors_per_cluster;
    s_fat1StartSector[drv_no] = s_smInfo[drv_no].mbr.partition_entry[0].start_lba_sector + 1;
    s_fatTableIndexCount[drv_no] = n + 2;
    s_fat1Sectors[drv_no] = fat_sectors(s_smInfo[drv_no].pbr.file_sys_type, n);
    s_rootStartSector[drv_no] = s_fat1StartSector[drv_no] + b->fat_num * s_fat1Sectors[drv_no];
    s_rootSectors[drv_no] = (b->root_entry * 32 + 511) / 512;
    s_clusterStartSector[drv_no] = s_rootStartSector[drv_no] + s_rootSectors[drv_no];
}

static udword normalise_entry(udword fs_type, udword v) {
    if (fs_type == FS_FAT12) {
        if (v >= 0xFF8) return LAST_CLUSTER;
        if (v == 0xFF7) return DEFECTIVE_CLUSTER;
        return v;
    }
    if (v >= 0xFFF8) return LAST_CLUSTER;
    return v;
}

static int read_ok(ERR_CODE err) { return err == SM_OK || err == ERR_ECC_CORRECTABLE; }

/* Reads sector `s` of the FAT, from copy `copy` or, when that sector cannot
   be read, from the next copy that can; *p_other tells that another copy
   stood in. */
static ERR_CODE read_fat_sector(udword drv_no, udword copy, udword s, ubyte* buf, int* p_other) {
    udword fats = s_smInfo[drv_no].pbr.bpb.fat_num;
    ERR_CODE first_err = SM_OK;
    for (udword k = 0; k < fats; k++) {
        udword c = (copy + k) % fats;
        ERR_CODE err = smlReadSector(drv_no, s_fat1StartSector[drv_no] + c * s_fat1Sectors[drv_no] + s, 0, buf, FAT_SECTOR);
        if (read_ok(err)) {
            if (k != 0) *p_other = TRUE;
            return SM_OK;
        }
        if (k == 0) first_err = err;
    }
    return first_err;
}

/* Loads the table from FAT copy `copy`, sector by sector; a sector that
   cannot be read there comes from another copy. */
static ERR_CODE load_fat(udword drv_no, udword copy, ubyte* buf, int* p_other) {
    udword fs = s_smInfo[drv_no].pbr.file_sys_type;
    udword count = s_fatTableIndexCount[drv_no];
    uword* fat = s_fat[drv_no];
    udword index = 0;
    udword have = 0; /* FAT12: bytes of the current triple, across sectors */
    ubyte carry[3];
    for (udword s = 0; s < s_fat1Sectors[drv_no] && index < count; s++) {
        ERR_CODE err = read_fat_sector(drv_no, copy, s, buf, p_other);
        if (err != SM_OK) return fs == FS_FAT12 ? ERR_INTERNAL : err;
        for (udword i = 0; i < FAT_SECTOR && index < count; i++) {
            if (fs == FS_FAT16) {
                if ((i & 1) == 0) continue;
                fat[index++] = (uword)(buf[i - 1] | buf[i] << 8);
                continue;
            }
            carry[have++] = buf[i];
            if (have < 3) continue;
            have = 0;
            fat[index++] = (uword)(carry[0] | (carry[1] & 0x0F) << 8);
            if (index < count) fat[index++] = (uword)(carry[2] << 4 | carry[1] >> 4);
        }
    }
    while (index < count) fat[index++] = 0;
    for (udword c = 2; c < count; c++) fat[c] = (uword)normalise_entry(fs, fat[c]);
    s_freeFrom[drv_no] = 2;
    s_changes++;
    return SM_OK;
}

/* The first FAT copy that can be read and begins F8 FF FF. An unreadable
   first sector passes to the next copy. */
static ERR_CODE find_fat_copy(udword drv_no, ubyte* buf, udword* p_copy) {
    udword fats = s_smInfo[drv_no].pbr.bpb.fat_num;
    int unreadable = FALSE;
    for (udword copy = 0; copy < fats; copy++) {
        ERR_CODE err = smlReadSector(drv_no, s_fat1StartSector[drv_no] + copy * s_fat1Sectors[drv_no], 0, buf, FAT_SECTOR);
        if (!read_ok(err)) {
            unreadable = TRUE;
            continue;
        }
        if (buf[0] == 0xF8 && buf[1] == 0xFF && buf[2] == 0xFF) {
            *p_copy = copy;
            return SM_OK;
        }
    }
    return unreadable ? ERR_INTERNAL : ERR_INVALID_FAT;
}

static void encode_fat_sector(udword drv_no, udword s, ubyte* buf);

/* Marks every FAT sector that some copy does not hold as the table encodes
   it (a copy left behind by a cut between the copies, or values written
   in another form): the next write-back brings it in line, as a write-back
   of the whole table would. */
static void mark_stale_sectors(udword drv_no, ubyte* buf) {
    ubyte* want = (ubyte*)SM_MALLOC(FAT_SECTOR);
    if (want == NULL) {
        mark_all_dirty(drv_no);
        return;
    }
    udword fats = s_smInfo[drv_no].pbr.bpb.fat_num;
    for (udword s = 0; s < s_fat1Sectors[drv_no]; s++) {
        encode_fat_sector(drv_no, s, want);
        for (udword c = 0; c < fats; c++) {
            ERR_CODE err = smlReadSector(drv_no, s_fat1StartSector[drv_no] + c * s_fat1Sectors[drv_no] + s, 0, buf,
                                         FAT_SECTOR);
            if (read_ok(err) && sm_memcmp(buf, want, FAT_SECTOR) == 0) continue;
            mark_dirty(drv_no, s, s + 1);
            break;
        }
    }
    SM_FREE(want);
}

static ERR_CODE fat_init(udword drv_no, ubyte* buf) {
    ERR_CODE err = smlReadSector(drv_no, 0, 0, buf, FAT_SECTOR);
    if (err == ERR_INVALID_BLOCK) return ERR_NOT_FORMATTED;
    if (err != SM_OK && err != ERR_ECC_CORRECTABLE) return err;

    sSM_INFO* info = &s_smInfo[drv_no];
    decode_mbr(buf, &info->mbr);
    const sDEV_INFO* dev = NULL;
    err = smlGetDeviceInfo(drv_no, &dev);
    if (err != SM_OK) return err;
    udword lba = info->mbr.partition_entry[0].start_lba_sector;
    if (info->mbr.signature != 0x55AA || lba >= dev->allS) return ERR_INVALID_MBR;

    err = smlReadSector(drv_no, lba, 0, buf, FAT_SECTOR);
    if (err == ERR_INVALID_BLOCK) return ERR_INVALID_PBR;
    if (err != SM_OK && err != ERR_ECC_CORRECTABLE) return err;
    decode_pbr(buf, &info->pbr);
    err = check_pbr(&info->pbr);
    if (err != SM_OK) return err;

    if (s_fat[drv_no] != NULL) SM_FREE(s_fat[drv_no]);
    s_fat[drv_no] = NULL;
    compute_geometry(drv_no);
    err = check_fit(drv_no, dev);
    if (err != SM_OK) {
        s_fatTableIndexCount[drv_no] = 0;
        return err;
    }
    s_fat[drv_no] = (uword*)SM_MALLOC(s_fatTableIndexCount[drv_no] * sizeof(uword));
    if (s_fat[drv_no] == NULL) {
        /* The heap ran out: the caller learns that, not an internal fault. */
        s_fatTableIndexCount[drv_no] = 0;
        return ERR_OUT_OF_MEMORY;
    }

    udword copy = 0;
    err = find_fat_copy(drv_no, buf, &copy);
    if (err != SM_OK) return err;
    int other = copy != 0;
    err = load_fat(drv_no, copy, buf, &other);
    if (err != SM_OK) return err;

    s_cacheSize[drv_no] = 512;
    /* A table that came (in part) from another copy than the first goes
       back to every copy at the next write-back. */
    s_dirtyFirst[drv_no] = s_dirtyEnd[drv_no] = 0;
    if (other) mark_all_dirty(drv_no);
    else mark_stale_sectors(drv_no, buf);
    s_fatFlag[drv_no] = FAT_INITIALIZED;
    return SM_OK;
}

ERR_CODE sm_FATInit(udword drv_no) {
    s_fatFlag[drv_no] = FAT_NOT_INITIALIZED;
    s_freeFrom[drv_no] = 2;
    s_changes++;
    sm_ReleaseAllOpened(drv_no);
    ubyte* buf = smbAllocBuf();
    if (buf == NULL) return ERR_OUT_OF_MEMORY;
    ERR_CODE err = fat_init(drv_no, buf);
    smbFreeBuf(buf);
    if (err != SM_OK && s_fat[drv_no] != NULL) {
        /* A half-loaded table must never be taken for a mounted one. */
        SM_FREE(s_fat[drv_no]);
        s_fat[drv_no] = NULL;
        s_fatTableIndexCount[drv_no] = 0;
    }
    return err;
}

ERR_CODE sm_PreFAT(udword drv_no) {
    if (drv_no >= MAX_DRIVE) return ERR_INVALID_PARAM;
    if (s_fatFlag[drv_no] == FAT_INITIALIZED) return SM_OK;
    ERR_CODE err = sm_FATInit(drv_no);
    if (err == ERR_INVALID_MBR || err == ERR_INVALID_PBR || err == ERR_INVALID_FAT) return ERR_NOT_FORMATTED;
    return err;
}

/* ---- FAT write-back ------------------------------------------------------ */

/* Encodes FAT sector `s` of the table into buf (512 bytes). */
static void encode_fat_sector(udword drv_no, udword s, ubyte* buf) {
    udword fs = s_smInfo[drv_no].pbr.file_sys_type;
    sm_memset(buf, 0, FAT_SECTOR);
    if (fs == FS_FAT16) {
        for (udword i = 0; i < FAT_SECTOR / 2; i++) {
            udword v = sm_GetFAT(drv_no, s * 256 + i);
            buf[2 * i] = (ubyte)v;
            buf[2 * i + 1] = (ubyte)(v >> 8);
        }
        return;
    }
    /* FAT12: byte k of the stream belongs to the pair k / 3; each pair is
       packed once, and the bytes of it that fall in this sector kept. */
    udword first = s * FAT_SECTOR, end = first + FAT_SECTOR;
    for (udword pair = first / 3; pair * 3 < end; pair++) {
        udword a = sm_GetFAT(drv_no, 2 * pair) & 0xFFF;
        udword b = sm_GetFAT(drv_no, 2 * pair + 1) & 0xFFF;
        const ubyte bytes[3] = {(ubyte)a, (ubyte)((a >> 8) | (b & 0x0F) << 4), (ubyte)(b >> 4)};
        for (udword j = 0; j < 3; j++) {
            udword k = pair * 3 + j;
            if (k >= first && k < end) buf[k - first] = bytes[j];
        }
    }
}

/* The FAT area on the card holds the copies back to back: its sector k is
   sector k % F of copy k / F, F the sectors of one copy. */
static int area_sector_dirty(udword drv_no, udword k) {
    udword s = k % s_fat1Sectors[drv_no];
    return s >= s_dirtyFirst[drv_no] && s < s_dirtyEnd[drv_no];
}

/* Writes the dirty sectors of the FAT area in ascending order, one block
   update per logical block that holds any: within a block, from its first
   dirty sector to its last, clean ones between included (they are written
   with what they already hold). `encoded` holds the dirty range of the
   table; `piece` room for one block. */
static ERR_CODE write_dirty_area(udword drv_no, const ubyte* encoded, ubyte* piece, udword spb) {
    udword f = s_fat1Sectors[drv_no];
    udword k = s_dirtyFirst[drv_no];
    udword end = (s_smInfo[drv_no].pbr.bpb.fat_num - 1) * f + s_dirtyEnd[drv_no];
    while (k < end) {
        udword card = s_fat1StartSector[drv_no] + k;
        udword piece_end = k + (spb - card % spb);
        if (piece_end > end) piece_end = end;
        udword lo = k, hi = piece_end;
        while (lo < hi && !area_sector_dirty(drv_no, lo)) lo++;
        while (hi > lo && !area_sector_dirty(drv_no, hi - 1)) hi--;
        for (udword j = lo; j < hi; j++) {
            udword s = j % f;
            if (s >= s_dirtyFirst[drv_no] && s < s_dirtyEnd[drv_no])
                sm_memcpy(piece + (j - lo) * FAT_SECTOR, encoded + (s - s_dirtyFirst[drv_no]) * FAT_SECTOR, FAT_SECTOR);
            else
                encode_fat_sector(drv_no, s, piece + (j - lo) * FAT_SECTOR);
        }
        if (lo < hi) {
            udword at = s_fat1StartSector[drv_no] + lo;
            ERR_CODE err = smcUpdateBlock(drv_no, at / spb, (at % spb) * FAT_SECTOR, piece, (hi - lo) * FAT_SECTOR);
            if (err != SM_OK) return err;
        }
        k = piece_end;
    }
    return SM_OK;
}

/* Writes back the FAT sectors that changed, in every copy. Sectors that did
   not change already hold what a write-back of the whole table would give
   them, so a cut leaves the same states as one, and a table changed in one
   entry costs one sector's encoding and the blocks of its copies. */
ERR_CODE sm_FATUpdate(udword drv_no) {
    if (bNoFATUpdate[drv_no] || !fat_dirty(drv_no)) return SM_OK;
    if (s_fat[drv_no] == NULL) return ERR_INTERNAL;
    udword spb = sm_BlockSectors(drv_no);
    if (spb == 0) return ERR_INTERNAL;
    udword first = s_dirtyFirst[drv_no], count = s_dirtyEnd[drv_no] - first;
    ubyte* encoded = (ubyte*)SM_MALLOC((count + spb) * FAT_SECTOR);
    if (encoded == NULL) return ERR_OUT_OF_MEMORY;
    for (udword s = 0; s < count; s++) encode_fat_sector(drv_no, first + s, encoded + s * FAT_SECTOR);
    ERR_CODE err = write_dirty_area(drv_no, encoded, encoded + count * FAT_SECTOR, spb);
    SM_FREE(encoded);
    if (err == SM_OK) s_dirtyFirst[drv_no] = s_dirtyEnd[drv_no] = 0;
    return err;
}

/* Writes every sector of the table into every copy, and says whether that
   worked: a repair rewrites copies that may hold unreadable sectors. */
ERR_CODE sm_FATWriteAll(udword drv_no) {
    mark_all_dirty(drv_no);
    return sm_FATUpdate(drv_no);
}
