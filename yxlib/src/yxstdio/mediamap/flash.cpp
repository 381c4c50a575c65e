/* Flash chip driver: turns sector and byte addresses into the command,
 * address and data cycles of a SmartMedia NAND chip, through the chip-byte
 * interface of media_chip.h. It identifies the chip lazily before every
 * operation until an identification succeeds. */
#include "yxstdio/media_chip.h"

// Every read, program and erase first runs sm_PreIO, which fills the per-drive device index and
// page size; the rest of the operation depends on both. The operation then checks its range where
// it has one, and hands a byte address to the cycle helpers, which split it into column and row
// bytes. Callers work in 512-byte sectors with 16 spare bytes, so on chips with 256-byte pages a
// sector becomes two page operations. Programs and erases end in a status poll that separates a
// failed block from a chip that never became ready.
YX_BEGIN_C

const ubyte g_mCode[MAX_MI_NUM] = {0xEC, 0x98};

// The position within a maker's row is the device index, which also selects the geometry entry in
// s_devInfo, so the order must stay the same for both makers and in that table.
const ubyte g_dCode[MAX_MI_NUM][MAX_DI_NUM][MAX_VI_NUM] = {
    /* Samsung */
    {{0x6E, 0x00}, {0xEA, 0x64}, {0xE3, 0xE5}, {0xE6, 0x00},
     {0x73, 0x00}, {0x75, 0x00}, {0x76, 0x00}, {0x79, 0x00}},
    /* Toshiba */
    {{0x00, 0x00}, {0xEA, 0x64}, {0xE5, 0x6B}, {0xE6, 0x00},
     {0x73, 0x00}, {0x75, 0x00}, {0x76, 0x00}, {0x79, 0x00}},
};

// s_devIndex and s_pageSize hold meaningful values only while this flag is INITIALIZED.
static int s_ioFlag[MAX_DRIVE];
static udword s_devIndex[MAX_DRIVE];
static udword s_pageSize[MAX_DRIVE];

// Both outputs may be NULL and stay untouched on failure. Maker 0x98 with device 0x6B, for
// example, gives maker index 1 and device index 2, since either code of a pair matches.
ERR_CODE sm_LookupDevice(ubyte maker, ubyte device, udword* p_maker_index, udword* p_device_index) {
    for (udword mi = 0; mi < MAX_MI_NUM; mi++) {
        if (g_mCode[mi] != maker) continue;
        for (udword di = 0; di < MAX_DI_NUM; di++) {
            for (udword vi = 0; vi < MAX_VI_NUM; vi++) {
                if (g_dCode[mi][di][vi] != device) continue;
                if (p_maker_index) *p_maker_index = mi;
                if (p_device_index) *p_device_index = di;
                return SM_OK;
            }
        }
        return ERR_CARD_NOT_DETECTED;
    }
    return ERR_CARD_NOT_DETECTED;
}

// Makes the next operation on each drive identify its chip again; the old index and page size
// remain stored until then.
void sm_IOInitDefaultValue(void) {
    for (int d = 0; d < MAX_DRIVE; d++) s_ioFlag[d] = NOT_INITIALIZED;
}

static ERR_CODE sm_IOInit(udword drv_no) {
    // Cleared first, so that a failed identification leaves the drive uninitialized and the next
    // operation tries again.
    s_ioFlag[drv_no] = NOT_INITIALIZED;
    ubyte id[2];
    SM_CHIP_ENABLE(drv_no);
    SM_READ_ID_BYTES(drv_no, id);
    SM_CHIP_DISABLE(drv_no);
    udword di = 0;
    const ERR_CODE err = sm_LookupDevice(id[0], id[1], NULL, &di);
    if (err != SM_OK) return err;
    s_devIndex[drv_no] = di;
    s_pageSize[drv_no] = (di == DI_1M || di == DI_2M) ? PAGE_SIZE_256 : PAGE_SIZE_512;
    s_ioFlag[drv_no] = INITIALIZED;
    SM_CHIP_IDENTIFIED(drv_no, di);
    return SM_OK;
}

// Also the range check on drv_no for the operations below, which index the per-drive arrays
// without checking again.
ERR_CODE sm_PreIO(udword drv_no) {
    if (drv_no >= MAX_DRIVE) return ERR_INVALID_PARAM;
    if (s_ioFlag[drv_no] == INITIALIZED) return SM_OK;
    return sm_IOInit(drv_no);
}

// Has nothing to undo, because each operation has already disabled the chip by the time it gets
// here.
ERR_CODE sm_PostIO(udword) {
    return SM_OK;
}

udword sm_DeviceIndex(udword drv_no) {
    return s_devIndex[drv_no];
}

// Meaningful only after sm_PreIO has succeeded for the drive; drv_no is not checked.
udword sm_PageSize(udword drv_no) {
    return s_pageSize[drv_no];
}

static udword sm_spareSize(udword drv_no) {
    return s_pageSize[drv_no] == PAGE_SIZE_512 ? 16 : 8;
}

/* ---- Cycles ---------------------------------------------------------------- */

static void sm_rowCycles(udword drv_no, udword addr) {
    // The column byte carries address bits 0 to 7 and the row starts at bit 9, so bit 8 is not
    // sent: on these chips the read command selects the half of the page.
    if (s_pageSize[drv_no] == PAGE_SIZE_512) {
        SM_WRITE_ADDR(drv_no, (ubyte)(addr >> 9));
        SM_WRITE_ADDR(drv_no, (ubyte)(addr >> 17));
        // Two row bytes reach address bit 24, which is 32 MB; larger chips need a third. Sector
        // 70000 (0x11170) is sent as 0x70, 0x11, 0x01.
        if (s_devIndex[drv_no] >= DI_64M) SM_WRITE_ADDR(drv_no, (ubyte)(addr >> 25));
    } else {
        SM_WRITE_ADDR(drv_no, (ubyte)(addr >> 8));
        SM_WRITE_ADDR(drv_no, (ubyte)(addr >> 16));
    }
}

/* One read command: count bytes into p_buf, then the next more bytes of
   the same sequential read into p_more. */
static void sm_readCycles2(udword drv_no, ubyte cmd, udword addr, ubyte* p_buf, udword count, ubyte* p_more,
                           udword more) {
    SM_CHIP_ENABLE(drv_no);
    SM_WRITE_EN(drv_no);
    SM_WRITE_CMD(drv_no, cmd);
    SM_WRITE_ADDR(drv_no, (ubyte)addr);
    sm_rowCycles(drv_no, addr);
    SM_WRITE_DIS(drv_no);
    // The chip needs this time to load the page into its register; data clocked out earlier would
    // not be valid.
    SM_WAIT_TR(drv_no);
    SM_READ_EN(drv_no);
    SM_READ_DATA_RUN(drv_no, p_buf, count);
    if (more) SM_READ_DATA_RUN(drv_no, p_more, more);
    SM_READ_DIS(drv_no);
    SM_CHIP_DISABLE(drv_no);
}

static void sm_readCycles(udword drv_no, ubyte cmd, udword addr, ubyte* p_buf, udword count) {
    sm_readCycles2(drv_no, cmd, addr, p_buf, count, NULL, 0);
}

static ubyte sm_readStatus(udword drv_no) {
    SM_WRITE_EN(drv_no);
    SM_WRITE_CMD(drv_no, READ_STATUS_CMD);
    SM_WRITE_DIS(drv_no);
    SM_READ_EN(drv_no);
    const ubyte status = SM_READ_DATA(drv_no);
    SM_READ_DIS(drv_no);
    return status;
}

/* Polls until the chip is ready, then reports the pass/fail bit of the
   program or erase that just ran. */
static ERR_CODE sm_waitStatus(udword drv_no) {
    SM_WAIT_TR(drv_no);
    udword polls = 0;
    while (!(sm_readStatus(drv_no) & STATUS_READY)) {
        // A timeout has its own code because the block layer treats only ERR_FLASH_STATUS as a
        // sign of a bad block.
        if (++polls >= (udword)WAIT_STATUS_COUNT) return ERR_SM_TIMEOUT;
    }
    return (sm_readStatus(drv_no) & STATUS_FAIL) ? ERR_FLASH_STATUS : SM_OK;
}

static ERR_CODE sm_programPage(udword drv_no, udword addr, const ubyte* p_data, const ubyte* p_spare) {
    const udword page = s_pageSize[drv_no];
    const udword spare = sm_spareSize(drv_no);
    SM_CHIP_ENABLE(drv_no);
    SM_WRITE_EN(drv_no);
    // A read of the second half or of the spare area can leave the chip's pointer there; without
    // this command the data would be loaded at the wrong column.
    SM_WRITE_CMD(drv_no, RESET_PTR_CMD);
    SM_WRITE_CMD(drv_no, SEQ_DATA_INPUT_CMD);
    SM_WRITE_ADDR(drv_no, (ubyte)addr);
    sm_rowCycles(drv_no, addr);
    SM_WRITE_DATA_RUN(drv_no, p_data, page);
    SM_WRITE_DATA_RUN(drv_no, p_spare, spare);
    SM_WRITE_CMD(drv_no, PAGE_PROGRAM_CMD);
    // Write mode ends before polling because sm_readStatus opens and closes its own write and read
    // phases, with the chip still enabled.
    SM_WRITE_DIS(drv_no);
    const ERR_CODE err = sm_waitStatus(drv_no);
    SM_CHIP_DISABLE(drv_no);
    return err;
}

/* ---- Operations -------------------------------------------------------------- */

ERR_CODE smpFlashReadID(udword drv_no, ubyte* p_buf, udword size) {
    if (drv_no >= MAX_DRIVE || size < 2) return ERR_INVALID_PARAM;
    ERR_CODE err = sm_PreIO(drv_no);
    if (err != SM_OK) return err;
    SM_CHIP_ENABLE(drv_no);
    SM_READ_ID_BYTES(drv_no, p_buf);
    SM_CHIP_DISABLE(drv_no);
    return sm_PostIO(drv_no);
}

// Reads from a column in the first 256 bytes and may run on into the spare area. With 512-byte
// pages and column 52, up to 512 + 16 - 52 = 476 bytes are allowed.
ERR_CODE smpFlashReadPage(udword drv_no, udword addr, ubyte* p_buf, udword count) {
    ERR_CODE err = sm_PreIO(drv_no);
    if (err != SM_OK) return err;
    const udword column = addr & 0xFF;
    // The column is at most 255 and the smallest page with spare is 264 bytes, so the subtraction
    // cannot wrap.
    if (count > s_pageSize[drv_no] + sm_spareSize(drv_no) - column) return ERR_INVALID_PARAM;
    sm_readCycles(drv_no, READ1_CMD, addr, p_buf, count);
    return sm_PostIO(drv_no);
}

// Reads from the second half of a 512-byte page: READ1_1_CMD makes the column count from byte 256.
// Smaller pages have no second half and are refused.
ERR_CODE smpFlashReadPage2(udword drv_no, udword addr, ubyte* p_buf, udword count) {
    ERR_CODE err = sm_PreIO(drv_no);
    if (err != SM_OK) return err;
    if (s_pageSize[drv_no] != PAGE_SIZE_512) return ERR_INVALID_PARAM;
    if (count > 264 - (addr & 0xFF)) return ERR_INVALID_PARAM;
    sm_readCycles(drv_no, READ1_1_CMD, addr, p_buf, count);
    return sm_PostIO(drv_no);
}

ERR_CODE smpFlashReadSpare(udword drv_no, udword addr, ubyte* p_buf, udword count) {
    ERR_CODE err = sm_PreIO(drv_no);
    if (err != SM_OK) return err;
    const udword spare = sm_spareSize(drv_no);
    // The mask works because the spare size is a power of two. With 16 spare bytes, an address
    // ending in 0x0A gives offset 10 and leaves at most 6 bytes.
    const udword offset = addr & (spare - 1);
    if (count > spare - offset) return ERR_INVALID_PARAM;
    sm_readCycles(drv_no, READ2_CMD, addr, p_buf, count);
    return sm_PostIO(drv_no);
}

// Returns the data as stored, without ECC. Sector 5 starts at byte 2560, which is pages 10 and 11
// on a chip with 256-byte pages.
ERR_CODE smpFlashReadSector(udword drv_no, udword sector, ubyte* p_buf) {
    ERR_CODE err = sm_PreIO(drv_no);
    if (err != SM_OK) return err;
    const udword addr = sector << 9;
    const udword page = s_pageSize[drv_no];
    err = smpFlashReadPage(drv_no, addr, p_buf, page);
    if (err == SM_OK && page == PAGE_SIZE_256) err = smpFlashReadPage(drv_no, addr + 256, p_buf + 256, 256);
    return err;
}

// Fetches data and spare with one command per page, as the spare bytes directly follow the data in
// a sequential read. p_buf needs 512 bytes and p_spare 16, whatever the page size.
ERR_CODE smpFlashReadSectorWithSpare(udword drv_no, udword sector, ubyte* p_buf, ubyte* p_spare) {
    ERR_CODE err = sm_PreIO(drv_no);
    if (err != SM_OK) return err;
    const udword addr = sector << 9;
    if (s_pageSize[drv_no] == PAGE_SIZE_512) {
        sm_readCycles2(drv_no, READ1_CMD, addr, p_buf, PAGE_SIZE_512, p_spare, 16);
    } else {
        sm_readCycles2(drv_no, READ1_CMD, addr, p_buf, PAGE_SIZE_256, p_spare, 8);
        sm_readCycles2(drv_no, READ1_CMD, addr + 256, p_buf + 256, PAGE_SIZE_256, p_spare + 8, 8);
    }
    return sm_PostIO(drv_no);
}

// Fills 16 bytes in the same layout as smpFlashReadSectorWithSpare; with small pages the even page
// supplies the first 8 and the odd page the last 8.
ERR_CODE smpFlashReadSectorSpare(udword drv_no, udword sector, ubyte* p_buf) {
    ERR_CODE err = sm_PreIO(drv_no);
    if (err != SM_OK) return err;
    const udword addr = sector << 9;
    if (s_pageSize[drv_no] == PAGE_SIZE_512) return smpFlashReadSpare(drv_no, addr, p_buf, 16);
    err = smpFlashReadSpare(drv_no, addr, p_buf, 8);
    if (err == SM_OK) err = smpFlashReadSpare(drv_no, addr + 256, p_buf + 8, 8);
    return err;
}

ERR_CODE smpFlashWriteSector(udword drv_no, udword sector, const ubyte* p_data, const ubyte* p_spare) {
    ERR_CODE err = sm_PreIO(drv_no);
    if (err != SM_OK) return err;
    const udword addr = sector << 9;
    if (s_pageSize[drv_no] == PAGE_SIZE_512) {
        err = sm_programPage(drv_no, addr, p_data, p_spare);
    } else {
        /* The even page carries the block status and address that the
           table build reads; it goes last, so a power cut between the two
           pages never shows a sector whose second page (with the first
           half's ECC) is missing. */
        err = sm_programPage(drv_no, addr + 256, p_data + 256, p_spare + 8);
        if (err == SM_OK) err = sm_programPage(drv_no, addr, p_data, p_spare);
    }
    if (err != SM_OK) return err;
    return sm_PostIO(drv_no);
}

// Takes a byte address within the block and sends only its row part, since an erase has no column.
ERR_CODE smpFlashEraseBlock(udword drv_no, udword addr) {
    ERR_CODE err = sm_PreIO(drv_no);
    if (err != SM_OK) return err;
    SM_CHIP_ENABLE(drv_no);
    SM_WRITE_EN(drv_no);
    SM_WRITE_CMD(drv_no, BLOCK_ERASE_CMD);
    sm_rowCycles(drv_no, addr);
    SM_WRITE_CMD(drv_no, BLOCK_ERASE_CFM_CMD);
    SM_WRITE_DIS(drv_no);
    // The result is kept until the chip is disabled, so a failed erase does not leave it selected.
    err = sm_waitStatus(drv_no);
    SM_CHIP_DISABLE(drv_no);
    if (err != SM_OK) return err;
    return sm_PostIO(drv_no);
}

YX_END_C
