/* Storage family of the YX40 device library: the SmartMedia card stack.
 *
 * One call chain: application file API Yx* -> card file system sm* ->
 * block layer sml* (translation, ECC, physical format) -> flash chip
 * driver smp* -> port hooks. Every storage function returns an ERR_CODE.
 *
 * This header is shared by the layers: each layer adds its own section.
 */
#ifndef YXSTDIO_H
#define YXSTDIO_H

#include "yxtypes.h"

YX_BEGIN_C

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* ---- Result codes of every storage function ---------------------------- */

typedef enum tagERR_CODE {
    SM_OK = 0,
    ERR_FLASH_STATUS = 1,
    ERR_CARD_NOT_DETECTED = 2,
    ERR_CARD_CHANGED = 3,
    ERR_NOT_ERASED = 4,
    ERR_NOT_FORMATTED = 5,
    ERR_INVALID_MBR = 6,
    ERR_INVALID_PBR = 7,
    ERR_INVALID_FAT = 8,
    ERR_INVALID_NAME = 9,
    ERR_INVALID_HANDLE = 10,
    ERR_INVALID_PARAM = 11,
    ERR_NO_EMPTY_BLOCK = 12,
    ERR_INVALID_BLOCK = 13,
    ERR_ECC = 14,
    ERR_ECC_CORRECTABLE = 15,
    ERR_FILE_OPENED = 16,
    ERR_FILE_EXIST = 17,
    ERR_DIR_NOT_EMPTY = 18,
    ERR_EOF = 19,
    ERR_FILE_NOT_OPENED = 20,
    ERR_FILE_NOT_EXIST = 21,
    ERR_NO_LONG_NAME = 22,
    ERR_NOT_FOUND = 23,
    ERR_INCORRECT_FAT = 24,
    ERR_ROOT_DIR = 25,
    ERR_LOCKED = 26,
    ERR_NOT_PERMITTED = 27,
    ERR_OUT_OF_MEMORY = 28,
    ERR_OUT_OF_ROOT_ENTRY = 29,
    ERR_NO_MORE_ENTRY = 30,
    ERR_SM_TIMEOUT = 31,
    ERR_SYSTEM_PARAMETER = 32,
    ERR_INTERNAL = 33,
    ERR_FILE_NAME_LEN_TOO_LONG = 34,
    ERR_NO_EMPTY_CLUSTER = 35,
    ERR_INVALID_R_PATH = 36,
    ERR_ID_NOT_FOUND = 37,
    ERR_ID_INVALID = 38,
    ERR_NOT_INITIALIZED = 39
} ERR_CODE;

#define ERR_CODE_COUNT 40

/* ---- Shared records ------------------------------------------------------ */

typedef int F_HANDLE;

/* 8 bytes: year, then month, day, hour, min, sec, msec. */
typedef struct tagsTIME {
    unsigned short year;
    unsigned char month;
    unsigned char day;
    unsigned char hour;
    unsigned char min;
    unsigned char sec;
    unsigned char msec;
} sTIME;

#define ATTRIB_DIR 0x10
#define ATTRIB_FILE 0x20

typedef struct tagYXFILEATTR {
    udword attr;
    udword cluster;
    udword size;
    sTIME time;
} YXFILEATTR;

typedef struct tagYXDIRENTRY {
    ubyte name[16];
} YXDIRENTRY;

/* ---- Sector buffer pool -------------------------------------------------- */

void smbBufPoolInit(void);
ubyte* smbAllocBuf(void);
void smbFreeBuf(ubyte* buf);

/* ---- Port functions: initialisation, clock and delay hooks --------------- */

int smfsUserInit(void);
/* Fills 8 bytes: msec, sec, min, hour, day, month, year low, year high;
   returns 1 when it gave a time. */
int smfsGetTime(ubyte* p_time);
void smfsWaitUSec(udword usec);

/* ---- Block layer: geometry, translation, physical format ----------------- */

/* Capacity rows (device index) of the geometry table. */
#define DI_1M 0
#define DI_2M 1
#define DI_4M 2
#define DI_8M 3
#define DI_16M 4
#define DI_32M 5
#define DI_64M 6
#define DI_128M 7
#define MAX_DI_NUM 8

/* Chip makers. */
#define MI_SAMSUNG 0
#define MI_TOSHIBA 1
#define MAX_MI_NUM 2

/* One row of the geometry table. */
typedef struct tagsDEV_INFO {
    udword CpV;  /* cylinders */
    udword HpC;  /* heads per cylinder */
    udword SpH;  /* sectors per head */
    udword allS; /* logical sectors */
    udword szS;  /* sector size */
    udword PBpV; /* physical blocks */
    udword LBpV; /* logical blocks */
    udword SpB;  /* sectors per block */
    udword PpB;  /* pages per block */
    udword szP;  /* page size in bytes */
} sDEV_INFO;

/* Physical format modes. */
#define LPT_FORMAT_NORMAL 0
#define LPT_FORMAT_RESCUE 1

/* Results of YxDeleteWrongBlock. */
#define RECOVER_OK 0
#define PAGE_READ_ERR 1
#define UNRECOVERABLE 2
#define BlOCK_ERASE_ERR 3
#define PBA_WRONG 4
#define P_NUM_WRONG 5

ERR_CODE smlGetDeviceInfo(udword drv_no, const sDEV_INFO** p_dev_info);
ERR_CODE smlReadBlock(udword drv_no, udword lblock_no, udword offset, ubyte* p_buf, udword read_size);
ERR_CODE smlReadSector(udword drv_no, udword lsector_no, udword offset, ubyte* p_buf, udword read_size);
ERR_CODE smlReadPhysBlock(udword drv_no, udword pba, udword offset, ubyte* p_buf, udword read_size);
ERR_CODE smlWriteBlock(udword drv_no, udword lblock_no, udword offset, const ubyte* p_buf, udword write_size);
ERR_CODE smlGetNewSpecifiedBlock(udword drv_no, udword lblock_no, udword* p_changed_pblock);
ERR_CODE smlDiscardPhysBlock(udword drv_no, udword pba);
int smlIsPhysSectorErased(udword drv_no, udword pba, udword sectorOffset);
int smlIsSpaceAvailable(udword drv_no, udword lblock_no, udword offset, udword count);
ERR_CODE smlTouchBlock(udword drv_no, udword lblock_no);
ERR_CODE smlEraseBlock(udword drv_no, udword lblock_no);
ERR_CODE smlOptimizeVol(udword drv_no, udword opt_mode);
ERR_CODE smlFormatVol(udword drv_no, udword format_id, udword* p_bad_count);

/* Card events from the chip side. */
void SMLCBCardInserted(udword drv_no);
void SMLCBCardEjected(udword drv_no);

/* Card maintenance. */
int YxBadblockCheck(ubyte data);
int YxDeleteWrongBlock(udword drv_no, udword pba, udword p_num, udword lba);
int YxDualMappingChk(udword drv_no);
udword YxGetPbaFromLba(udword lba);

/* ---- Flash chip driver --------------------------------------------------- */

ERR_CODE smpFlashReadID(udword drv_no, ubyte* p_buf, udword size);
ERR_CODE smpFlashReadPage(udword drv_no, udword addr, ubyte* p_buf, udword count);
ERR_CODE smpFlashReadPage2(udword drv_no, udword addr, ubyte* p_buf, udword count);
ERR_CODE smpFlashReadSpare(udword drv_no, udword addr, ubyte* p_buf, udword count);
ERR_CODE smpFlashReadSector(udword drv_no, udword sector, ubyte* p_buf);
ERR_CODE smpFlashReadSectorSpare(udword drv_no, udword sector, ubyte* p_buf);
ERR_CODE smpFlashWriteSector(udword drv_no, udword sector, const ubyte* p_data, const ubyte* p_spare);
ERR_CODE smpFlashEraseBlock(udword drv_no, udword addr);

/* ---- KS C 5601 name conversion ------------------------------------------- */

unsigned short sm_ConvertCharToUnicode(ubyte byte1, ubyte byte2);
int sm_ConvertStrToUnicode(unsigned short* des, const ubyte* src, int len);

YX_END_C

#endif
