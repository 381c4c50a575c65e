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

/* Truth values of the storage calls that answer yes or no. */
#ifndef TRUE
#define TRUE 1 /* yes */
#endif
#ifndef FALSE
#define FALSE 0 /* no */
#endif

/* ---- Result codes of every storage function ---------------------------- */

/* What every storage call returns: SM_OK, or why it failed. */
typedef enum tagERR_CODE {
    SM_OK = 0, /* done */
    ERR_FLASH_STATUS = 1, /* the flash chip reported a failed program or erase */
    ERR_CARD_NOT_DETECTED = 2, /* no card in the slot */
    ERR_CARD_CHANGED = 3, /* the card was changed */
    ERR_NOT_ERASED = 4, /* the sector to program is not erased */
    ERR_NOT_FORMATTED = 5, /* blank card, or bad partition, boot record or FAT */
    ERR_INVALID_MBR = 6, /* bad partition record (reported as ERR_NOT_FORMATTED by the file calls) */
    ERR_INVALID_PBR = 7, /* bad boot record (reported as ERR_NOT_FORMATTED) */
    ERR_INVALID_FAT = 8, /* no valid FAT copy (reported as ERR_NOT_FORMATTED) */
    ERR_INVALID_NAME = 9, /* name not allowed */
    ERR_INVALID_HANDLE = 10, /* not a handle */
    ERR_INVALID_PARAM = 11, /* bad argument, path form or drive name; a directory where a file is meant */
    ERR_NO_EMPTY_BLOCK = 12, /* no free physical block; no free cluster to pre-allocate */
    ERR_INVALID_BLOCK = 13, /* the logical block has no physical block */
    ERR_ECC = 14, /* a sector's data could not be corrected */
    ERR_ECC_CORRECTABLE = 15, /* one bit was wrong and can be corrected */
    ERR_FILE_OPENED = 16, /* the file is open (ten times already, or being removed) */
    ERR_FILE_EXIST = 17, /* the name exists already */
    ERR_DIR_NOT_EMPTY = 18, /* the directory holds entries */
    ERR_EOF = 19, /* fewer bytes or entries than asked: the end was reached */
    ERR_FILE_NOT_OPENED = 20, /* no open file for the handle */
    ERR_FILE_NOT_EXIST = 21, /* the source of a move or rename does not exist */
    ERR_NO_LONG_NAME = 22, /* the entry has no long name */
    ERR_NOT_FOUND = 23, /* no such file or directory */
    ERR_INCORRECT_FAT = 24, /* a cluster chain runs into a free cluster */
    ERR_ROOT_DIR = 25, /* the path names the root directory */
    ERR_LOCKED = 26, /* the card is write-protected */
    ERR_NOT_PERMITTED = 27, /* write to a file opened without OPEN_W */
    ERR_OUT_OF_MEMORY = 28, /* no heap or sector buffer free; relative path too long */
    ERR_OUT_OF_ROOT_ENTRY = 29, /* the root directory is full */
    ERR_NO_MORE_ENTRY = 30, /* no more entries */
    ERR_SM_TIMEOUT = 31, /* the flash chip did not answer */
    ERR_SYSTEM_PARAMETER = 32, /* too many open files on the drive */
    ERR_INTERNAL = 33, /* internal error (start-up hook, FAT table, broken chain) */
    ERR_FILE_NAME_LEN_TOO_LONG = 34, /* a name is too long */
    ERR_NO_EMPTY_CLUSTER = 35, /* the card is full */
    ERR_INVALID_R_PATH = 36, /* the path goes above the drive from the relative path */
    ERR_ID_NOT_FOUND = 37, /* the chip's identification is unknown */
    ERR_ID_INVALID = 38, /* the chip's identification is not valid */
    ERR_NOT_INITIALIZED = 39 /* YxFatInit has not run, or the card was missing since */
} ERR_CODE;

#define ERR_CODE_COUNT 40 /* number of ERR_CODE values */

/* ---- Shared records ------------------------------------------------------ */

/* An open file: bits 16..23 the instance, 0..15 the first cluster. */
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

/* Entry attributes (YXFILEATTR.attr). */
#define ATTRIB_DIR 0x10 /* a directory */
#define ATTRIB_FILE 0x20 /* a file (the archive bit of FAT) */

/* What YxFileAttr reports: attribute, first cluster, size in bytes, time. */
typedef struct tagYXFILEATTR {
    udword attr;
    udword cluster;
    udword size;
    sTIME time;
} YXFILEATTR;

/* One name of a directory listing: the 8.3 name as text ("NAME.EXT"). */
typedef struct tagYXDIRENTRY {
    ubyte name[16];
} YXDIRENTRY;

/* ---- Sector buffer pool -------------------------------------------------- */

/* Three 512-byte sector buffers shared by the storage layers. */

/* Makes all three buffers free; smInit calls it, forgetting buffers lent. */
void smbBufPoolInit(void);
/* A free sector buffer (512 bytes), or null when all three are lent. */
ubyte* smbAllocBuf(void);
/* Gives a buffer from smbAllocBuf back; null is ignored. */
void smbFreeBuf(ubyte* buf);

/* ---- Port functions: initialisation, clock and delay hooks --------------- */

/* The port's initialisation hook, called by smInit; 0 means ready (any
   other value makes smInit fail with ERR_INTERNAL). */
int smfsUserInit(void);
/* Clock hook of the file times. Fills 8 bytes: msec, sec, min, hour, day, month, year low, year high;
   returns 1 when it gave a time. */
int smfsGetTime(ubyte* p_time);
/* Busy wait of about usec microseconds, for the chip driver. */
void smfsWaitUSec(udword usec);

/* ---- Block layer: geometry, translation, physical format ----------------- */

/* Capacity rows (device index) of the geometry table. */
#define DI_1M 0 /* 1 MB card */
#define DI_2M 1 /* 2 MB card */
#define DI_4M 2 /* 4 MB card */
#define DI_8M 3 /* 8 MB card */
#define DI_16M 4 /* 16 MB card */
#define DI_32M 5 /* 32 MB card */
#define DI_64M 6 /* 64 MB card */
#define DI_128M 7 /* 128 MB card */
#define MAX_DI_NUM 8 /* rows of the geometry table */

/* Chip makers. */
#define MI_SAMSUNG 0 /* first maker's identification codes */
#define MI_TOSHIBA 1 /* second maker's identification codes */
#define MAX_MI_NUM 2 /* number of makers known */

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
#define LPT_FORMAT_NORMAL 0 /* keep the blocks marked bad */
#define LPT_FORMAT_RESCUE 1 /* test every block again */

/* Results of YxDeleteWrongBlock. */
#define RECOVER_OK 0 /* the wrong block was erased */
#define PAGE_READ_ERR 1 /* a page could not be read */
#define UNRECOVERABLE 2 /* neither block can be told wrong */
#define BlOCK_ERASE_ERR 3 /* erasing the wrong block failed */
#define PBA_WRONG 4 /* the first block was wrong */
#define P_NUM_WRONG 5 /* the second block was wrong */

/* Points *p_dev_info at the card's row of the geometry table. */
ERR_CODE smlGetDeviceInfo(udword drv_no, const sDEV_INFO** p_dev_info);
/* Reads read_size bytes at byte offset of logical block lblock_no
   (ERR_INVALID_BLOCK when it has no physical block; ECC errors as found). */
ERR_CODE smlReadBlock(udword drv_no, udword lblock_no, udword offset, ubyte* p_buf, udword read_size);
/* smlReadBlock addressed by logical sector: block lsector_no / SpB, offset
   plus the sector's place in it. */
ERR_CODE smlReadSector(udword drv_no, udword lsector_no, udword offset, ubyte* p_buf, udword read_size);
/* Reads read_size bytes at offset of physical block pba. */
ERR_CODE smlReadPhysBlock(udword drv_no, udword pba, udword offset, ubyte* p_buf, udword read_size);
/* Programs the whole sectors that write_size bytes from offset cover in the
   logical block's physical block; they must be erased (not checked). */
ERR_CODE smlWriteBlock(udword drv_no, udword lblock_no, udword offset, const ubyte* p_buf, udword write_size);
/* Gives the logical block a new erased physical block; *p_changed_pblock
   receives its previous block (0: none), which keeps its data until it is
   discarded. On failure the logical block keeps its previous block and
   *p_changed_pblock is 0. */
ERR_CODE smlGetNewSpecifiedBlock(udword drv_no, udword lblock_no, udword* p_changed_pblock);
/* Erases physical block pba and puts it back in the free pool. */
ERR_CODE smlDiscardPhysBlock(udword drv_no, udword pba);
/* TRUE when sector sectorOffset of physical block pba is erased; FALSE also
   on an error. */
int smlIsPhysSectorErased(udword drv_no, udword pba, udword sectorOffset);
/* TRUE when every sector the count bytes from offset touch is erased in the
   logical block's physical block; FALSE otherwise, without a physical block,
   or on an error. */
int smlIsSpaceAvailable(udword drv_no, udword lblock_no, udword offset, udword count);
/* Programs every still-erased sector of the logical block's physical block
   (0xFF data), so each carries the block's address. ERR_INVALID_BLOCK without
   a physical block. */
ERR_CODE smlTouchBlock(udword drv_no, udword lblock_no);
/* Erases the logical block's physical block without changing the tables
   (ERR_INVALID_PARAM when it has none). */
ERR_CODE smlEraseBlock(udword drv_no, udword lblock_no);
/* Does nothing; SM_OK. */
ERR_CODE smlOptimizeVol(udword drv_no, udword opt_mode);
/* Physical format: erases the card, writes the card information block and
   marks bad blocks; *p_bad_count gets the number of bad blocks. format_id is
   LPT_FORMAT_NORMAL or LPT_FORMAT_RESCUE. */
ERR_CODE smlFormatVol(udword drv_no, udword format_id, udword* p_bad_count);

/* Card events from the chip side. */
void SMLCBCardInserted(udword drv_no);
/* Card ejected: the block tables become invalid and the event goes on to
   SMCBCardEjected. */
void SMLCBCardEjected(udword drv_no);

/* Card maintenance. */
int YxBadblockCheck(ubyte data);
/* Of two physical blocks pba and p_num that claim the same logical block,
   erases the wrong one; result a RECOVER_OK .. P_NUM_WRONG code. lba is not
   used. */
int YxDeleteWrongBlock(udword drv_no, udword pba, udword p_num, udword lba);
/* Finds and repairs every logical block that two physical blocks claim;
   result the number repaired. */
int YxDualMappingChk(udword drv_no);
/* The physical block holding logical block lba of drive 0, 0 for none;
   nothing is checked. */
udword YxGetPbaFromLba(udword lba);

/* ---- Flash chip driver --------------------------------------------------- */

/* Maker code into p_buf[0], device code into p_buf[1]; ERR_INVALID_PARAM
   when size is below 2. */
ERR_CODE smpFlashReadID(udword drv_no, ubyte* p_buf, udword size);
/* Reads count bytes from column (addr & 0xFF) of the page at byte address
   addr, through its data and then its redundant bytes. */
ERR_CODE smpFlashReadPage(udword drv_no, udword addr, ubyte* p_buf, udword count);
/* Reads count bytes from the second half of a 512-byte page (column 256 +
   (addr & 0xFF)). */
ERR_CODE smpFlashReadPage2(udword drv_no, udword addr, ubyte* p_buf, udword count);
/* Reads count redundant bytes of the page at addr. */
ERR_CODE smpFlashReadSpare(udword drv_no, udword addr, ubyte* p_buf, udword count);
/* Reads the 512 data bytes of sector (counted over the whole chip). */
ERR_CODE smpFlashReadSector(udword drv_no, udword sector, ubyte* p_buf);
/* Reads the 16 redundant bytes of sector. */
ERR_CODE smpFlashReadSectorSpare(udword drv_no, udword sector, ubyte* p_buf);
/* Programs sector's 512 data bytes and 16 redundant bytes; ERR_FLASH_STATUS
   when the chip reports a failure. */
ERR_CODE smpFlashWriteSector(udword drv_no, udword sector, const ubyte* p_data, const ubyte* p_spare);
/* Erases the block whose first sector is at byte address addr. */
ERR_CODE smpFlashEraseBlock(udword drv_no, udword addr);

/* ---- KS C 5601 name conversion ------------------------------------------- */

/* The Unicode value of the KS C 5601 character byte1 byte2, 0 when there is
   none. */
unsigned short sm_ConvertCharToUnicode(ubyte byte1, ubyte byte2);
/* Converts len bytes of src (0: the whole string with its NUL) into 16-bit
   Unicode units at des; result the number of units written. */
int sm_ConvertStrToUnicode(unsigned short* des, const ubyte* src, int len);

/* ---- Card file system (FAT12/FAT16) -------------------------------------- */

#define MAX_DRIVE_NAME_LEN 10 /* bytes of a drive name ("yx") */
#define MAX_FILE_NAME_LEN 12 /* bytes of an 8.3 name with its dot */
#define MAX_OPENED_FILE_NUM 10 /* times one file can be open at once */

/* In-memory FAT values. */
#define UNUSED_CLUSTER 0x0000 /* free */
#define DEFECTIVE_CLUSTER 0xFFF7 /* bad, never used */
#define LAST_CLUSTER 0xFFFF /* end of a chain */

#define ROOT_HANDLE 0 /* the root directory's cluster number */

/* File system of a volume (sPBR.file_sys_type). */
#define FS_UNKNOWN 0 /* neither */
#define FS_FAT12 1 /* FAT12 (cards up to 16 MB) */
#define FS_FAT16 2 /* FAT16 */

/* Options of the file and directory calls. */
#define NOT_IF_EXIST 0 /* create: refuse an existing name */
#define ALWAYS_CREATE 1 /* create: replace an existing file by an empty one */
#define OPEN_R 1 /* open for reading */
#define OPEN_W 2 /* open for writing (or both: OPEN_R | OPEN_W) */
#define NOT_IF_NOT_EMPTY 0 /* remove a directory only when empty */
#define ALWAYS_DELETE 1 /* remove a directory with all it holds */
#define FROM_CURRENT 0 /* seek from the position */
#define FROM_BEGIN 1 /* seek from the start */
#define FROM_END 2 /* seek from the end */
#define FORMAT_NORMAL 0 /* format keeping the known bad blocks */
#define FORMAT_RESCUE 1 /* format testing every block again */

/* Callback ids of smRegisterCallBack. */
#define CALLBACK_CARD_INSERT 0 /* called when a card is inserted */
#define CALLBACK_CARD_EJECT 1 /* called when the card is pulled */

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
/* Gives drive drv_no the name p_volumn_name (at most 10 bytes, else
   ERR_INVALID_PARAM); does not touch the card, which is read at the first
   file call. */
ERR_CODE smMountVol(udword drv_no, const char* p_volumn_name);
/* Gives the drive its name "yx" back; SM_OK. */
ERR_CODE smUnmountVol(udword drv_no);
/* From now on the FAT is not written back until smFATUpdate: batch many
   changes into one write. */
ERR_CODE smNoFATUpdate(const char* p_volumn_name);
/* Ends smNoFATUpdate and writes the FAT back; SM_OK. */
ERR_CODE smFATUpdate(const char* p_volumn_name);
/* Sets the callback for func_id CALLBACK_CARD_INSERT or CALLBACK_CARD_EJECT
   (others: ERR_INVALID_PARAM). */
ERR_CODE smRegisterCallBack(udword drv_no, udword func_id, SM_CARD_CALLBACK pFunc);
/* Clears the callback of func_id (ERR_INVALID_PARAM for others). */
ERR_CODE smUnregisterCallBack(udword drv_no, udword func_id);
/* Card inserted: calls the insertion callback if one is set. */
void SMCBCardInserted(udword drv_no);
/* Card ejected: calls the ejection callback, then forgets the mounted volume. */
void SMCBCardEjected(udword drv_no);
/* Fills *p_version: "SmartMedia File System v2.22", 2 and 22. SM_OK. */
ERR_CODE smGetVersionInfo(sVERSION* p_version);
/* The lowest free cluster into *p_cluster (not marked used);
   ERR_NO_EMPTY_CLUSTER when the card is full. */
ERR_CODE smcAllocCluster(udword drv_no, udword* p_cluster);
/* Reads size bytes at offset of cluster cluster_no (0: the root directory). */
ERR_CODE smcReadCluster(udword drv_no, udword cluster_no, udword offset, ubyte* p_buf, udword size);
/* Writes size bytes at offset of cluster cluster_no (0: the root directory),
   rewriting blocks as needed. */
ERR_CODE smcWriteCluster(udword drv_no, udword cluster_no, udword offset, const ubyte* p_buf, udword size);

/* Card names. A legal card name is what the card stores unchanged in
   an 8.3 entry: 1 to 8 bytes, optionally a dot and 1 to 3 more, counted
   as the card stores them (a KS C 5601 character is two bytes). Each
   byte is a printable ASCII character other than a blank and
   " * + , / : ; < = > ? [ \ ] |, or one of a KS C 5601 byte pair that
   names a character (lead 0xA1..0xFD, trail 0xA1..0xFE); a lead byte of
   0xE5 is legal (the entry stores it as 0x05). a-z are legal and stored
   as A-Z. */
#define CARD_NAME_OK 0      /* a legal card name */
#define CARD_NAME_EMPTY 1   /* nothing before the dot, or nothing at all */
#define CARD_NAME_LONG 2    /* over 8 bytes before the dot or 3 after it */
#define CARD_NAME_DOT 3     /* a second dot, or a dot with nothing after it */
#define CARD_NAME_CHAR 4    /* a blank, a control byte or a character FAT forbids */
#define CARD_NAME_DOUBLE 5  /* a byte of 0x80 or above that is not half of a character */

/* Checks the `len` bytes at `p_name` (no terminator needed) against the
   rule above; returns CARD_NAME_OK or the first reason it fails. */
int smCheckCardName(const char* p_name, udword len);
/* 1 when FAT allows the single-byte character `c` in a short name (not
   a control byte, DEL, blank or one of " * + , / : ; < = > ? [ \ ] |),
   else 0. Bytes of 0x80 and above are not single-byte characters: 0. */
int smIsCardNameChar(ubyte c);
/* The length in bytes of the KS C 5601 character at `p` when the two
   bytes name one (2), else 0; `left` is the number of bytes there. */
int smCardDoubleByte(const ubyte* p, udword left);

/* Directories and names. */
ERR_CODE smCreateDir(const char* p_dirname, udword dcreate_mode);
/* Removes directory p_dirname; ddel_mode NOT_IF_NOT_EMPTY gives
   ERR_DIR_NOT_EMPTY for one with entries, ALWAYS_DELETE removes everything in
   it. */
ERR_CODE smRemoveDir(const char* p_dirname, udword ddel_mode);
/* Number of entries of directory p_dirname (with "." and ".." in a
   subdirectory) into *p_num. */
ERR_CODE smGetListNumDir(const char* p_dirname, udword* p_num);
/* Lists entry_count names from entry number entry_start into p_buf;
   *p_read_count the number given; ERR_EOF when the directory ended first. */
ERR_CODE smReadDir(const char* p_dirname, udword entry_start, udword entry_count, sDIR_ENTRY* p_buf,
                   udword* p_read_count);
/* As smReadDir, with each entry's long name and attributes. */
ERR_CODE smReadDirEx(const char* p_dirname, udword entry_start, udword entry_count, sDIR_ENTRY_EX* p_buf,
                     udword* p_read_count);
/* Attribute, first cluster, size and time of p_entry_name into *p_stat;
   ERR_ROOT_DIR for the root itself. */
ERR_CODE smReadStat(const char* p_entry_name, sFILE_STAT* p_stat);
/* Writes the attribute (the directory bit stays) and the time of *p_stat into
   the entry of p_entry_name. */
ERR_CODE smWriteStat(const char* p_entry_name, const sFILE_STAT* p_stat);
/* Moves a file or directory to new_name, also into another directory
   (absolute paths). ERR_FILE_NOT_EXIST when the source is missing,
   ERR_FILE_EXIST when the destination exists. */
ERR_CODE smMoveFile(const char* old_name, const char* new_name);
/* Renames within the same directory (else ERR_INVALID_PARAM); errors as
   smMoveFile. */
ERR_CODE smRenameFile(const char* old_name, const char* new_name);
/* Removes the file p_filename and frees its clusters. ERR_INVALID_PARAM for a
   directory (use smRemoveDir), ERR_FILE_OPENED while it is open. */
ERR_CODE smRemoveFile(const char* p_filename);
/* The size in bytes stored in the file's entry into *p_size (0 on failure); a
   file open for writing shows its size at its last close. */
ERR_CODE smGetSizeFile(const char* p_filename, udword* p_size);

/* Open files. */
ERR_CODE smCreateFile(const char* p_filename, udword fcreate_mode, F_HANDLE* p_handle);
/* Opens the existing file p_filename with fopen_mode OPEN_R, OPEN_W or both,
   at position 0. ERR_NOT_FOUND when it is missing, ERR_INVALID_PARAM for a
   directory, ERR_FILE_OPENED when open ten times. */
ERR_CODE smOpenFile(const char* p_filename, udword fopen_mode, F_HANDLE* p_handle);
/* Reads up to count bytes from the position into p_buf; *p_read_count the
   bytes given; ERR_EOF when the end came first. */
ERR_CODE smReadFile(F_HANDLE h_file, void* p_buf, udword count, udword* p_read_count);
/* Writes count bytes at the position, over old bytes and on past the end.
   ERR_NOT_PERMITTED without OPEN_W, ERR_NO_EMPTY_CLUSTER when the card is
   full. Size and FAT reach the card at close. */
ERR_CODE smWriteFile(F_HANDLE h_file, const void* p_buf, udword count);
/* Moves the position: offset from FROM_BEGIN, FROM_CURRENT or FROM_END, kept
   within 0..size; *p_old_offset gets the position before. ERR_INVALID_PARAM
   for another mode. */
ERR_CODE smSeekFile(F_HANDLE h_file, udword seek_mode, dword offset, udword* p_old_offset);
/* Reserves erased clusters for size more bytes behind the file (its size
   stays; unused ones are freed at close). ERR_NO_EMPTY_BLOCK when the card is
   full. */
ERR_CODE smFileExtend(F_HANDLE h_file, udword size);
/* Closes the handle; a file opened for writing gets its data, size, time and
   the FAT written to the card first. */
ERR_CODE smCloseFile(F_HANDLE h_file);

/* Format, volume information, FAT repair. */
ERR_CODE smFormatVol(const char* p_volumn_name, const char* p_label, udword format_id, udword* p_bad_count);
/* Fills *p_info: total, used and free bytes, bad clusters, sectors per
   cluster, sector size. */
ERR_CODE smGetVolInfo(const char* p_volumn_name, sVOL_INFO* p_info);
/* Repairs the FAT of drive 0 after an interrupted write: mounts it afresh
   (open handles become invalid), erases the blocks of free clusters, and
   frees every chain that runs into a free or defective cluster. The freed
   entries reach the card at the next FAT write-back. Takes no lock: run no
   other file call meanwhile. Result the mount's error, or that of the last
   erase (SM_OK). */
ERR_CODE YxRcoverFAT(void);

/* ---- Application file API ------------------------------------------------

   The calls a game uses. Paths name the drive "yx:" and use '\':
   "yx:\save\hiscore.dat"; names are 8.3 (at most 8 bytes, a dot, at most 3),
   compared without case. A name without "yx:" is completed with the
   relative path (YxRelativePathSet); ".." steps up. Every call first checks
   that a card is present (ERR_CARD_NOT_DETECTED, and the file system needs
   YxFatInit again afterwards) and that YxFatInit ran (ERR_NOT_INITIALIZED),
   and runs under the FIO lock, so threads may share the card. A bad path
   gives ERR_INVALID_PARAM or ERR_INVALID_R_PATH; a blank or unformatted card
   ERR_NOT_FORMATTED. Written data reaches the card's directory and FAT when
   the file is closed: a file never closed keeps its old size. A NULL where
   a call reads a name or writes a result (handle, size, attributes, count,
   list, buffer, volume numbers) gives ERR_INVALID_PARAM before anything
   changes: no file is opened, created or replaced and the lock is free
   again; p_read_count and p_old_offset may be NULL. Running out of heap is
   ERR_OUT_OF_MEMORY. */

/* Connects the file system to the card port and resets it; call once at
   start (and again after the card was missing). Reads nothing from the
   card: the first file call mounts it. Result SM_OK, ERR_CARD_NOT_DETECTED,
   or the reset's error. Empties the relative path. */
ERR_CODE YxFatInit(void);
/* Creates the file and opens it for reading and writing at position 0
   (*p_handle). fcreate_mode NOT_IF_EXIST refuses an existing name
   (ERR_FILE_EXIST); ALWAYS_CREATE replaces an existing file by an empty one,
   so creating truncates. Also ERR_NOT_FOUND (no such directory),
   ERR_OUT_OF_ROOT_ENTRY, ERR_NO_EMPTY_CLUSTER, ERR_OUT_OF_MEMORY. */
ERR_CODE YxFileCreate(const char* p_file_name, udword fcreate_mode, F_HANDLE* p_handle);
/* Opens an existing file at position 0; fopen_mode OPEN_R, OPEN_W or OPEN_R |
   OPEN_W (writing overwrites from the position; it does not truncate).
   ERR_NOT_FOUND when it does not exist, ERR_INVALID_PARAM for a directory,
   ERR_FILE_OPENED when it is open ten times, ERR_SYSTEM_PARAMETER when
   eleven files are open. */
ERR_CODE YxFileOpen(const char* p_file_name, udword fopen_mode, F_HANDLE* p_handle);
/* Reads up to buf_size bytes from the position into p_buf and moves the
   position on; *p_read_count gets the number read. ERR_EOF when the end of
   the file came first (the bytes before it are delivered);
   ERR_FILE_NOT_OPENED for a closed handle. */
ERR_CODE YxFileRead(F_HANDLE h_file, void* p_buf, udword buf_size, udword* p_read_count);
/* Writes count bytes at the position (over old bytes, growing the file past
   its end). Small writes are gathered in a 512-byte cache. ERR_NOT_PERMITTED
   for a file opened without OPEN_W, ERR_NO_EMPTY_CLUSTER when the card is
   full. */
ERR_CODE YxFileWrite(F_HANDLE h_file, const void* p_buf, udword count);
/* Moves the position to offset (signed) from FROM_BEGIN, FROM_CURRENT or
   FROM_END, kept within 0..size (a seek past the end stops at the end);
   *p_old_offset gets the position before. ERR_INVALID_PARAM for another
   mode. */
ERR_CODE YxFileSeek(F_HANDLE h_file, udword seek_mode, dword offset, udword* p_old_offset);
/* Closes the file; for one opened for writing this is when its data, size
   and the FAT reach the card. ERR_FILE_NOT_OPENED for a closed handle. */
ERR_CODE YxFileClose(F_HANDLE h_file);
/* Removes the file. ERR_NOT_FOUND when missing, ERR_INVALID_PARAM for a
   directory (YxDirRemove), ERR_FILE_OPENED while it is open. */
ERR_CODE YxFileRemove(const char* p_file_name);
/* The file's size in bytes as its entry holds it (the size at its last
   close) into *p_size; ERR_NOT_FOUND when missing. */
ERR_CODE YxFileGetSize(const char* p_file_name, udword* p_size);
/* Reserves erased space for size more bytes behind the open file, so later
   writes are quick; the size stays, unused space is freed at close.
   ERR_NO_EMPTY_BLOCK when the card is full, ERR_NOT_PERMITTED for a file
   opened without OPEN_W (as YxFileWrite). */
ERR_CODE YxFileExtend(F_HANDLE h_file, udword size);
/* Moves a file or directory to new_path, also into another directory. Both
   paths must be complete ("yx:\..."): the relative path is not used.
   ERR_FILE_NOT_EXIST when old_path is missing, ERR_FILE_EXIST when new_path
   exists. */
ERR_CODE YxFileMove(const char* old_path, const char* new_path);
/* Renames within one directory (complete paths, as YxFileMove); another
   directory gives ERR_INVALID_PARAM. */
ERR_CODE YxFileRename(const char* old_path, const char* new_path);
/* Creates a directory. dcreate_mode NOT_IF_EXIST gives ERR_FILE_EXIST for
   an existing name. */
ERR_CODE YxDirCreate(const char* p_dir_name, udword dcreate_mode);
/* Removes a directory: ddel_mode NOT_IF_NOT_EMPTY refuses one with entries
   (ERR_DIR_NOT_EMPTY), ALWAYS_DELETE removes all it holds. */
ERR_CODE YxDirRemove(const char* p_dir_name, udword ddel_mode);
/* The number of entries in the directory into *p_num ("." and ".." count in
   a subdirectory). */
ERR_CODE YxDirEnumNum(const char* p_dir_name, udword* p_num);
/* Lists entry_count names from entry number entry_start (0 first) into
   p_list; *p_read_count gets the number listed, ERR_EOF when the directory
   ended first. */
ERR_CODE YxDirEnumList(const char* p_dir_name, udword entry_start, udword entry_count, YXDIRENTRY* p_list,
                       udword* p_read_count);
/* Attribute (ATTRIB_DIR, ATTRIB_FILE), first cluster, size and time of a
   file or directory into *p_attr. Entries are dated by the firmware's
   clock; a machine without one (the host port's deterministic clock, the
   ARM board) dates them 2000-01-01 00:00:00. */
ERR_CODE YxFileAttr(const char* p_name, YXFILEATTR* p_attr);
/* Total, used and free bytes of the volume p_vol_name ("yx:"); all three 0
   on failure (a NULL output gives ERR_INVALID_PARAM, the others read 0). */
ERR_CODE YxVolumeInfo(const char* p_vol_name, udword* total_size, udword* used_size, udword* free_size);
/* Formats the card (every file is lost) with format_id FORMAT_NORMAL or
   FORMAT_RESCUE (tests every block again); *p_bad_block gets the bad blocks
   found. Empties the relative path. */
ERR_CODE YxFormat(const char* p_vol_name, udword format_id, udword* p_bad_block);
/* Stops writing the FAT back until YxFATUpdate, so many changes cost one
   write; a power loss meanwhile loses them. */
ERR_CODE YxNoFATUpdate(const char* p_vol_name);
/* Writes the FAT back and ends YxNoFATUpdate. */
ERR_CODE YxFATUpdate(const char* p_vol_name);
/* Sets the directory that completes names without a drive, e.g. "yx:\game"
   (a '\' is appended). ERR_NOT_FOUND when it does not start with a drive
   ("yx:"), ERR_OUT_OF_MEMORY when longer than 244 bytes. The directory is not
   checked to exist. */
ERR_CODE YxRelativePathSet(const char* p_path);
/* Copies the relative path into p_path (room for MAX_PATH_NAME_LEN bytes);
   empty when none is set. A NULL p_path does nothing. */
void YxRelativePathGet(char* p_path);
/* SM_OK when YxFatInit ran (and no call found the card missing since), else
   ERR_NOT_INITIALIZED. */
ERR_CODE YxFatInitialized(void);
/* SM_OK when a card is in the slot, else ERR_CARD_NOT_DETECTED. */
ERR_CODE YxSMCDetected(void);

YX_END_C

#endif
