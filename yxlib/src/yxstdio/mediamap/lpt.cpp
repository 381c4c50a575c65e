/* Logical/physical block translation: the block layer presents the card as
 * a row of logical blocks and hides where each one lives on the chip. The
 * translation lives only in memory and is rebuilt from the redundant areas
 * (block status byte and block address word of each block's first sector)
 * whenever the layer starts. A block that is rewritten moves to a freshly
 * erased physical block; a block whose programming fails is copied away
 * and marked bad. */
#include "yxstdio/media_internal.h"

YX_BEGIN_C

const sDEV_INFO s_devInfo[MAX_DI_NUM] = {
    /* CpV HpC SpH allS   szS  PBpV  LBpV  SpB PpB szP */
    {125, 4, 4, 2000, 512, 256, 250, 8, 16, 256},
    {125, 4, 8, 4000, 512, 512, 500, 8, 16, 256},
    {250, 4, 8, 8000, 512, 512, 500, 16, 16, 512},
    {250, 4, 16, 16000, 512, 1024, 1000, 16, 16, 512},
    {500, 4, 16, 32000, 512, 1024, 1000, 32, 32, 512},
    {500, 8, 16, 64000, 512, 2048, 2000, 32, 32, 512},
    {500, 8, 32, 128000, 512, 4096, 4000, 32, 32, 512},
    {500, 16, 32, 256000, 512, 8192, 8000, 32, 32, 512},
};

typedef struct tagsDEV_ID {
    udword manufacture;
    udword device;
} sDEV_ID;

static sDEV_ID s_devID[MAX_DRIVE];
static uword* s_pBlock[MAX_DRIVE];
static uword* s_lBlock[MAX_DRIVE];
static int s_lptFlag[MAX_DRIVE];
static udword s_pBlockSearchStart[MAX_DRIVE];

/* The tables are built zone by zone, each when it is first needed: a
   command that works in one zone of a large card reads the redundant
   areas of that zone only. */
#define MAX_ZONES 8 /* 8192 blocks of the largest card */
static ubyte s_zoneBuilt[MAX_DRIVE][MAX_ZONES];
static void sm_ensureZone(udword drv_no, udword zone);

static const sDEV_INFO* sm_info(udword drv_no) {
    return &s_devInfo[s_devID[drv_no].device];
}

const sDEV_INFO* sm_DevInfo(udword drv_no) {
    return sm_info(drv_no);
}

static udword sm_blockAddr(udword drv_no, udword pblock) {
    return pblock * sm_info(drv_no)->SpB * SECTOR_SIZE;
}

udword sm_BlockAddr(udword drv_no, udword pblock) {
    return sm_blockAddr(drv_no, pblock);
}

/* ---- Address words ---------------------------------------------------------- */

static udword sm_parity16(udword v) {
    return (udword)__builtin_parity(v & 0xFFFF);
}

uword sm_BlockAddressWord(udword lblock) {
    udword word = 0x1000 | ((lblock % L_ZONE_MAX) << 1);
    word |= sm_parity16(word);
    return (uword)word;
}

int sm_AddressBlockInZone(uword word) {
    if (word == UNUSED_PBLOCK || word == INVALID_PBLOCK || word == 0) return -1;
    if ((word & 1) != sm_parity16(word & 0xFFFE)) return -1;
    return (word >> 1) & 0x3FF;
}

/* A status byte is good with at most one bit cleared. */
static int sm_statusGood(ubyte status) {
    return __builtin_popcount((udword)(ubyte)~status) <= 1;
}

/* ---- Table build -------------------------------------------------------------- */

static void sm_freeTables(udword drv_no) {
    SM_FREE(s_pBlock[drv_no]);
    SM_FREE(s_lBlock[drv_no]);
    s_pBlock[drv_no] = NULL;
    s_lBlock[drv_no] = NULL;
}

void sm_LPTInitDefaultValue(void) {
    for (udword d = 0; d < MAX_DRIVE; d++) {
        sm_freeTables(d);
        s_lptFlag[d] = NOT_INITIALIZED;
    }
}

static ERR_CODE sm_identify(udword drv_no) {
    ubyte id[2];
    ERR_CODE err = smpFlashReadID(drv_no, id, 2);
    if (err != SM_OK) return err;
    return sm_LookupDevice(id[0], id[1], &s_devID[drv_no].manufacture, &s_devID[drv_no].device);
}

static udword sm_zoneCount(udword drv_no) {
    return (sm_info(drv_no)->PBpV + P_ZONE_MAX - 1) / P_ZONE_MAX;
}

static ERR_CODE sm_allocTables(udword drv_no) {
    const sDEV_INFO* info = sm_info(drv_no);
    sm_freeTables(drv_no);
    s_pBlock[drv_no] = (uword*)SM_MALLOC(info->PBpV * sizeof(uword));
    s_lBlock[drv_no] = (uword*)SM_MALLOC(info->PBpV * sizeof(uword));
    if (!s_pBlock[drv_no] || !s_lBlock[drv_no]) {
        /* The heap ran out: the caller learns that, not an internal fault. */
        sm_freeTables(drv_no);
        return ERR_OUT_OF_MEMORY;
    }
    for (udword i = 0; i < info->PBpV; i++) s_lBlock[drv_no][i] = UNUSED_LBLOCK;
    sm_memset(s_zoneBuilt[drv_no], 0, sizeof s_zoneBuilt[drv_no]);
    return SM_OK;
}

/* Reads the status byte and address word of every block of the zone and
   maps the logical blocks they name; of two physical blocks carrying the
   same address the higher-numbered one wins, whichever zone is built first.
   A block whose redundant area cannot be read counts as bad. */
static void sm_buildZone(udword drv_no, udword zone) {
    const sDEV_INFO* info = sm_info(drv_no);
    const udword first = zone * P_ZONE_MAX;
    const udword end = first + P_ZONE_MAX < info->PBpV ? first + P_ZONE_MAX : info->PBpV;
    for (udword pb = first; pb < end; pb++) {
        ubyte spare[8];
        const ERR_CODE err = smpFlashReadSpare(drv_no, sm_blockAddr(drv_no, pb), spare, 8);
        s_pBlock[drv_no][pb] = err == SM_OK && sm_statusGood(spare[SPARE_BLOCK_STATUS])
                                   ? (uword)(spare[SPARE_ADDR1] << 8 | spare[SPARE_ADDR1 + 1])
                                   : (uword)INVALID_PBLOCK;
    }
    for (udword pb = first; pb < end; pb++) {
        const int in_zone = sm_AddressBlockInZone(s_pBlock[drv_no][pb]);
        if (in_zone < 0) continue;
        const udword lb = zone * L_ZONE_MAX + (udword)in_zone;
        if (lb >= info->PBpV) continue;
        if (s_lBlock[drv_no][lb] == UNUSED_LBLOCK || s_lBlock[drv_no][lb] < pb) s_lBlock[drv_no][lb] = (uword)pb;
    }
}

static void sm_ensureZone(udword drv_no, udword zone) {
    if (zone >= MAX_ZONES || zone >= sm_zoneCount(drv_no) || s_zoneBuilt[drv_no][zone]) return;
    s_zoneBuilt[drv_no][zone] = 1;
    sm_buildZone(drv_no, zone);
}

/* A logical block's entry may come from its own zone or, through an
   address word out of the zone's range (1000..1023), from the zone before. */
static void sm_ensureLogical(udword drv_no, udword lblock) {
    const udword zone = lblock / L_ZONE_MAX;
    sm_ensureZone(drv_no, zone);
    if (zone > 0 && lblock % L_ZONE_MAX < P_ZONE_MAX - L_ZONE_MAX) sm_ensureZone(drv_no, zone - 1);
}

static void sm_ensureAllZones(udword drv_no) {
    for (udword z = 0; z < sm_zoneCount(drv_no); z++) sm_ensureZone(drv_no, z);
}

ERR_CODE sm_LPTInit(udword drv_no) {
    s_lptFlag[drv_no] = NOT_INITIALIZED;
    ERR_CODE err = sm_identify(drv_no);
    if (err == SM_OK) err = sm_allocTables(drv_no);
    if (err != SM_OK) return err;
    s_pBlockSearchStart[drv_no] = (udword)SM_RANDOM() % sm_info(drv_no)->PBpV;
    s_lptFlag[drv_no] = INITIALIZED;
    return SM_OK;
}

ERR_CODE sm_PreLPT(udword drv_no) {
    if (drv_no >= MAX_DRIVE) return ERR_INVALID_PARAM;
    if (s_lptFlag[drv_no] == INITIALIZED) return SM_OK;
    return sm_LPTInit(drv_no);
}

void sm_LPTMarkUninitialized(udword drv_no) {
    if (drv_no < MAX_DRIVE) s_lptFlag[drv_no] = NOT_INITIALIZED;
}

/* ---- Table access -------------------------------------------------------------- */

uword sm_PBlockEntry(udword drv_no, udword pblock) {
    sm_ensureZone(drv_no, pblock / P_ZONE_MAX);
    return s_pBlock[drv_no][pblock];
}

void sm_SetPBlockEntry(udword drv_no, udword pblock, uword entry) {
    sm_ensureZone(drv_no, pblock / P_ZONE_MAX);
    s_pBlock[drv_no][pblock] = entry;
}

udword sm_LBlockEntry(udword drv_no, udword lblock) {
    sm_ensureLogical(drv_no, lblock);
    return s_lBlock[drv_no][lblock];
}

void sm_SetLBlockEntry(udword drv_no, udword lblock, udword pblock) {
    sm_ensureLogical(drv_no, lblock);
    s_lBlock[drv_no][lblock] = (uword)pblock;
}

ERR_CODE sm_LPTCensus(udword drv_no, sBLOCK_CENSUS* p_census) {
    const ERR_CODE err = sm_PreLPT(drv_no);
    if (err != SM_OK) return err;
    const sDEV_INFO* info = sm_info(drv_no);
    sm_ensureAllZones(drv_no);
    sm_memset(p_census, 0, sizeof *p_census);
    for (udword lb = 0; lb < info->PBpV; lb++)
        if (s_lBlock[drv_no][lb] != UNUSED_LBLOCK) p_census->mapped++;
    for (udword pb = 0; pb < info->PBpV; pb++) {
        const uword entry = s_pBlock[drv_no][pb];
        if (entry == UNUSED_PBLOCK)
            p_census->free++;
        else if (entry == INVALID_PBLOCK)
            p_census->bad++;
        else if (entry == 0)
            p_census->cis++;
    }
    p_census->unmapped = info->PBpV - p_census->mapped - p_census->free - p_census->bad - p_census->cis;
    return SM_OK;
}

udword YxGetPbaFromLba(udword lba) {
    if (!s_lBlock[0] || lba >= sm_info(0)->PBpV) return 0;
    return sm_LBlockEntry(0, lba);
}

ERR_CODE smlGetDeviceInfo(udword drv_no, const sDEV_INFO** p_dev_info) {
    const ERR_CODE err = sm_PreLPT(drv_no);
    if (err != SM_OK) return err;
    *p_dev_info = sm_info(drv_no);
    return SM_OK;
}

ERR_CODE smlOptimizeVol(udword drv_no, udword) {
    return sm_PreLPT(drv_no);
}

/* ---- Free blocks ------------------------------------------------------------------ */

/* Finds an erased physical block in the logical block's zone, starting
   where the last search ended. Physical block 0 is never handed out: a
   logical block mapped to it could not be told from an unmapped one. */
static ERR_CODE sm_SearchFreePBlock(udword drv_no, udword lblock, udword* p_pblock) {
    const sDEV_INFO* info = sm_info(drv_no);
    if (lblock >= info->LBpV) return ERR_INVALID_PARAM;
    sm_ensureLogical(drv_no, lblock);
    if (s_lBlock[drv_no][lblock] != UNUSED_LBLOCK) {
        *p_pblock = s_lBlock[drv_no][lblock];
        return SM_OK;
    }
    const udword saved_start = s_pBlockSearchStart[drv_no];
    if (lblock == 0) s_pBlockSearchStart[drv_no] = 3;

    const int zoned = info->PBpV >= P_ZONE_MAX;
    const udword zone_first = zoned ? (lblock / L_ZONE_MAX) * P_ZONE_MAX : 0;
    const udword zone_size = zoned ? P_ZONE_MAX : info->PBpV;
    udword start = s_pBlockSearchStart[drv_no];
    if (start < zone_first || start >= zone_first + zone_size)
        start = zone_first + (udword)SM_RANDOM() % zone_size;

    ERR_CODE result = ERR_NO_EMPTY_BLOCK;
    udword pb = start;
    for (udword probe = 0; probe < zone_size; probe++) {
        if (pb != 0 && s_pBlock[drv_no][pb] == UNUSED_PBLOCK) {
            *p_pblock = pb;
            result = SM_OK;
            break;
        }
        pb = (pb + 1 < zone_first + zone_size) ? pb + 1 : zone_first;
    }
    s_pBlockSearchStart[drv_no] = (lblock == 0) ? saved_start : (result == SM_OK ? pb : start);
    return result;
}

/* Gives the logical block a new erased physical block. When no block can
   be had, the logical block keeps its previous one (the caller still owns
   nothing to discard: *p_changed_pblock is 0), so its data stays reachable. */
ERR_CODE smlGetNewSpecifiedBlock(udword drv_no, udword lblock_no, udword* p_changed_pblock) {
    ERR_CODE err = sm_PreLPT(drv_no);
    if (err != SM_OK) return err;
    if (lblock_no >= sm_info(drv_no)->LBpV) return ERR_INVALID_PARAM;
    const udword previous = sm_LBlockEntry(drv_no, lblock_no);
    s_lBlock[drv_no][lblock_no] = UNUSED_LBLOCK;
    for (;;) {
        udword pb = 0;
        err = sm_SearchFreePBlock(drv_no, lblock_no, &pb);
        if (err == SM_OK) err = smpFlashEraseBlock(drv_no, sm_blockAddr(drv_no, pb));
        if (err == ERR_FLASH_STATUS) {
            sm_markBadBlock(drv_no, pb);
            continue;
        }
        if (err != SM_OK) {
            s_lBlock[drv_no][lblock_no] = (uword)previous;
            *p_changed_pblock = 0;
            return err;
        }
        s_lBlock[drv_no][lblock_no] = (uword)pb;
        s_pBlock[drv_no][pb] = sm_BlockAddressWord(lblock_no);
        *p_changed_pblock = previous;
        return SM_OK;
    }
}

ERR_CODE smlDiscardPhysBlock(udword drv_no, udword pba) {
    const ERR_CODE err = sm_PreLPT(drv_no);
    if (err != SM_OK) return err;
    if (pba == 0 || pba >= sm_info(drv_no)->PBpV) return ERR_INVALID_BLOCK;
    /* A block that would not erase still carries its data and address; left
       so, the next build could map it again in place of its successor. */
    if (smpFlashEraseBlock(drv_no, sm_blockAddr(drv_no, pba)) == ERR_FLASH_STATUS) {
        sm_markBadBlock(drv_no, pba);
        return SM_OK;
    }
    sm_SetPBlockEntry(drv_no, pba, UNUSED_PBLOCK);
    return SM_OK;
}

/* Retires a block: the table never hands it out again, and on the card it
   is erased, then every sector programmed with the bad-block mark. Without
   a pool buffer the mark is not written (the next table build finds the
   block erased and tries it once more), but the table entry is set all the
   same: a search for a free block must not find it again, or a caller that
   retries until it gets a block would erase the same failing one forever. */
void sm_markBadBlock(udword drv_no, udword pblock) {
    sm_SetPBlockEntry(drv_no, pblock, INVALID_PBLOCK);
    ubyte* data = smbAllocBuf();
    if (!data) return;
    sm_memset(data, 0xFF, SECTOR_SIZE);
    ubyte spare[SPARE_SIZE];
    sm_memset(spare, 0xFF, SPARE_SIZE);
    spare[SPARE_BLOCK_STATUS] = SM_INVALID_BLOCK_MARK;
    const sDEV_INFO* info = sm_info(drv_no);
    smpFlashEraseBlock(drv_no, sm_blockAddr(drv_no, pblock));
    for (udword s = 0; s < info->SpB; s++) smpFlashWriteSector(drv_no, pblock * info->SpB + s, data, spare);
    smbFreeBuf(data);
}

YX_END_C
