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
/* Gives the logical block a new erased physical block; *p_changed_pblock
   receives its previous block (0: none), which keeps its data until it is
   discarded. On failure the logical block keeps its previous block and
   *p_changed_pblock is 0. */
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

/* ---- Card file system (FAT12/FAT16) -------------------------------------- */

#define MAX_DRIVE_NAME_LEN 10
#define MAX_FILE_NAME_LEN 12
#define MAX_OPENED_FILE_NUM 10

/* In-memory FAT values. */
#define UNUSED_CLUSTER 0x0000
#define DEFECTIVE_CLUSTER 0xFFF7
#define LAST_CLUSTER 0xFFFF

#define ROOT_HANDLE 0

#define FS_UNKNOWN 0
#define FS_FAT12 1
#define FS_FAT16 2

/* Options of the file and directory calls. */
#define NOT_IF_EXIST 0
#define ALWAYS_CREATE 1
#define OPEN_R 1
#define OPEN_W 2
#define NOT_IF_NOT_EMPTY 0
#define ALWAYS_DELETE 1
#define FROM_CURRENT 0
#define FROM_BEGIN 1
#define FROM_END 2
#define FORMAT_NORMAL 0
#define FORMAT_RESCUE 1

#define CALLBACK_CARD_INSERT 0
#define CALLBACK_CARD_EJECT 1

typedef YXFILEATTR sFILE_STAT;
typedef YXDIRENTRY sDIR_ENTRY;

typedef struct tagsDIR_ENTRY_EX {
    ubyte name[16];
    unsigned short long_name[7];
    sFILE_STAT stat;
} sDIR_ENTRY_EX;

typedef struct tagsPARTITION_ENTRY {
    udword def_boot;
    udword start_cyl;
    udword start_head;
    udword start_sector;
    udword pt_type;
    udword end_cyl;
    udword end_head;
    udword end_sector;
    udword start_lba_sector;
    udword total_available_sectors;
} sPARTITION_ENTRY;

typedef struct tagsMBR {
    sPARTITION_ENTRY partition_entry[4];
    udword signature;
} sMBR;

typedef struct tagsBPB {
    udword bytes_per_sector;
    udword sectors_per_cluster;
    udword reserved_sectors;
    udword fat_num;
    udword root_entry;
    udword total_sectors;
    udword format_type;
    udword sectors_in_fat;
    udword sectors_per_track;
    udword head_num;
    udword hidden_sectors;
    udword huge_sectors;
} sBPB;

typedef struct tagsPBR {
    ubyte oem_name[9];
    sBPB bpb;
    udword drive_num;
    udword reserved;
    udword ext_boot_signature;
    udword vol_id;
    ubyte vol_label[12];
    udword file_sys_type;
    udword signature;
} sPBR;

typedef struct tagsSM_INFO {
    sMBR mbr;
    sPBR pbr;
} sSM_INFO;

typedef struct tagsVOL_INFO {
    udword total_size;
    udword used_size;
    udword free_size;
    udword bad_cluster_num;
    udword sector_per_cluster;
    udword sector_size;
} sVOL_INFO;

typedef struct tagsVERSION {
    char acInfo[40];
    int iMajorVersion;
    int iMinorVersion;
} sVERSION;

typedef void (*SM_CARD_CALLBACK)(udword drv_no);

/* Volume, mount and FAT tables. */
ERR_CODE smInit(void);
ERR_CODE smMountVol(udword drv_no, const char* p_volumn_name);
ERR_CODE smUnmountVol(udword drv_no);
ERR_CODE smNoFATUpdate(const char* p_volumn_name);
ERR_CODE smFATUpdate(const char* p_volumn_name);
ERR_CODE smRegisterCallBack(udword drv_no, udword func_id, SM_CARD_CALLBACK pFunc);
ERR_CODE smUnregisterCallBack(udword drv_no, udword func_id);
void SMCBCardInserted(udword drv_no);
void SMCBCardEjected(udword drv_no);
ERR_CODE smGetVersionInfo(sVERSION* p_version);
ERR_CODE smcAllocCluster(udword drv_no, udword* p_cluster);
ERR_CODE smcReadCluster(udword drv_no, udword cluster_no, udword offset, ubyte* p_buf, udword size);
ERR_CODE smcWriteCluster(udword drv_no, udword cluster_no, udword offset, const ubyte* p_buf, udword size);

/* Directories and names. */
ERR_CODE smCreateDir(const char* p_dirname, udword dcreate_mode);
ERR_CODE smRemoveDir(const char* p_dirname, udword ddel_mode);
ERR_CODE smGetListNumDir(const char* p_dirname, udword* p_num);
ERR_CODE smReadDir(const char* p_dirname, udword entry_start, udword entry_count, sDIR_ENTRY* p_buf,
                   udword* p_read_count);
ERR_CODE smReadDirEx(const char* p_dirname, udword entry_start, udword entry_count, sDIR_ENTRY_EX* p_buf,
                     udword* p_read_count);
ERR_CODE smReadStat(const char* p_entry_name, sFILE_STAT* p_stat);
ERR_CODE smWriteStat(const char* p_entry_name, const sFILE_STAT* p_stat);
ERR_CODE smMoveFile(const char* old_name, const char* new_name);
ERR_CODE smRenameFile(const char* old_name, const char* new_name);
ERR_CODE smRemoveFile(const char* p_filename);
ERR_CODE smGetSizeFile(const char* p_filename, udword* p_size);

/* Open files. */
ERR_CODE smCreateFile(const char* p_filename, udword fcreate_mode, F_HANDLE* p_handle);
ERR_CODE smOpenFile(const char* p_filename, udword fopen_mode, F_HANDLE* p_handle);
ERR_CODE smReadFile(F_HANDLE h_file, void* p_buf, udword count, udword* p_read_count);
ERR_CODE smWriteFile(F_HANDLE h_file, const void* p_buf, udword count);
ERR_CODE smSeekFile(F_HANDLE h_file, udword seek_mode, dword offset, udword* p_old_offset);
ERR_CODE smFileExtend(F_HANDLE h_file, udword size);
ERR_CODE smCloseFile(F_HANDLE h_file);

/* Format, volume information, FAT repair. */
ERR_CODE smFormatVol(const char* p_volumn_name, const char* p_label, udword format_id, udword* p_bad_count);
ERR_CODE smGetVolInfo(const char* p_volumn_name, sVOL_INFO* p_info);
ERR_CODE YxRcoverFAT(void);

/* ---- Application file API ------------------------------------------------ */

/* Each call returns SM_OK or an ERR_* code. A NULL where a call reads a
   name or writes a result (handle, size, attributes, count, list, buffer,
   volume numbers) gives ERR_INVALID_PARAM before anything changes: no
   file is opened, created or replaced and the file lock is free again.
   p_read_count and p_old_offset may be NULL. A handle opened with OPEN_R
   can neither write nor extend (ERR_NOT_PERMITTED). Running out of heap
   is ERR_OUT_OF_MEMORY. YxRelativePathGet(NULL) does nothing. */

ERR_CODE YxFatInit(void);
ERR_CODE YxFileCreate(const char* p_file_name, udword fcreate_mode, F_HANDLE* p_handle);
ERR_CODE YxFileOpen(const char* p_file_name, udword fopen_mode, F_HANDLE* p_handle);
ERR_CODE YxFileRead(F_HANDLE h_file, void* p_buf, udword buf_size, udword* p_read_count);
ERR_CODE YxFileWrite(F_HANDLE h_file, const void* p_buf, udword count);
ERR_CODE YxFileSeek(F_HANDLE h_file, udword seek_mode, dword offset, udword* p_old_offset);
ERR_CODE YxFileClose(F_HANDLE h_file);
ERR_CODE YxFileRemove(const char* p_file_name);
ERR_CODE YxFileGetSize(const char* p_file_name, udword* p_size);
ERR_CODE YxFileExtend(F_HANDLE h_file, udword size);
ERR_CODE YxFileMove(const char* old_path, const char* new_path);
ERR_CODE YxFileRename(const char* old_path, const char* new_path);
ERR_CODE YxDirCreate(const char* p_dir_name, udword dcreate_mode);
ERR_CODE YxDirRemove(const char* p_dir_name, udword ddel_mode);
ERR_CODE YxDirEnumNum(const char* p_dir_name, udword* p_num);
ERR_CODE YxDirEnumList(const char* p_dir_name, udword entry_start, udword entry_count, YXDIRENTRY* p_list,
                       udword* p_read_count);
ERR_CODE YxFileAttr(const char* p_name, YXFILEATTR* p_attr);
ERR_CODE YxVolumeInfo(const char* p_vol_name, udword* total_size, udword* used_size, udword* free_size);
ERR_CODE YxFormat(const char* p_vol_name, udword format_id, udword* p_bad_block);
ERR_CODE YxNoFATUpdate(const char* p_vol_name);
ERR_CODE YxFATUpdate(const char* p_vol_name);
ERR_CODE YxRelativePathSet(const char* p_path);
void YxRelativePathGet(char* p_path);
ERR_CODE YxFatInitialized(void);
ERR_CODE YxSMCDetected(void);

YX_END_C

#endif
