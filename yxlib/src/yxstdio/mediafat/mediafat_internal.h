/* Internals of the card file system (mediafat): the mounted volume, the
 * in-memory FAT, directory entries and open-file records, shared by the
 * files of this folder. */
#ifndef MEDIAFAT_INTERNAL_H
#define MEDIAFAT_INTERNAL_H

#include <stdint.h>

#include "yxstdio.h"
#include "yxstdio/media_internal.h"

YX_BEGIN_C

/* Paths are C strings; the port helpers work on bytes. */
static inline udword sm_cstrlen(const char* s) { return sm_strlen((const ubyte*)s); }
static inline void sm_cstrcpy(char* d, const char* s) { sm_strcpy((ubyte*)d, (const ubyte*)s); }

#define FAT_NOT_INITIALIZED 0
#define FAT_INITIALIZED 10

#define DIR_ENTRY_SIZE 32
#define FAT_SECTOR 512

/* sm_CheckPath modes. */
#define PATH_FULL 0
#define PATH_EXCEPT_LAST 1
#define PATH_DIR 2 /* as PATH_FULL; a last component that is a file gives ERR_INVALID_PARAM */

/* sm_FindEntryInDirectory modes. */
#define FIND_FILE_NAME 0
#define FIND_CLUSTER 1
#define FIND_FILE_INDEX 2
#define FIND_SUBDIR_INDEX 3
#define FIND_UNUSED 4
#define FIND_DELETED 5
#define FIND_PREVIOUS 6
#define FIND_FILE_FAT_NAME 7
#define FIND_NEXT 8

#define ENTRY_DELETED 0xE5
#define ATTRIB_LONG_NAME 0x0F

/* Open-file record. */
typedef struct tagsCACHE {
    udword f_ptr;
    udword count;
    ubyte* p_buf;
} sCACHE;

typedef struct tagsOPENED_LIST {
    struct tagsOPENED_LIST* prev;
    struct tagsOPENED_LIST* next;
    udword cluster;
    F_HANDLE h_parent;
    udword f_ptr;
    udword cur_cluster;
    udword old_cur_cluster;
    udword size;
    udword mode;
    udword id;
    sCACHE cache;
    int unlisted;                      /* the entry is written at close */
    char name[MAX_FILE_NAME_LEN + 1];  /* its name, for that entry */
} sOPENED_LIST;

/* At most the head and ten more records per drive. */
#define MAX_OPENED_RECORDS (MAX_OPENED_FILE_NUM + 1)

/* ---- Volume state (fat_volume.cpp) and clusters (fat_cluster.cpp) -------- */

extern char s_drvName[MAX_DRIVE][MAX_DRIVE_NAME_LEN + 1];
extern sSM_INFO s_smInfo[MAX_DRIVE];
extern udword s_fat1StartSector[MAX_DRIVE];
extern udword s_fatTableIndexCount[MAX_DRIVE];
extern udword s_fat1Sectors[MAX_DRIVE];
extern udword s_rootStartSector[MAX_DRIVE];
extern udword s_rootSectors[MAX_DRIVE];
extern udword s_clusterStartSector[MAX_DRIVE];
extern udword s_cacheSize[MAX_DRIVE];
extern uword* s_fat[MAX_DRIVE];
extern int s_fatFlag[MAX_DRIVE];
extern int bNoFATUpdate[MAX_DRIVE];
extern int bInnerNoFATUpdate[MAX_DRIVE];

void sm_FATInitDefaultValue(void);
/* Drops every pointer to storage memory without freeing it: the workbench
   releases all of the stack's blocks at once right after. */
void sm_FATForgetMemory(void);
udword sm_GetDrvNo(const char* p_name);
ERR_CODE sm_PreFAT(udword drv_no);
ERR_CODE sm_FATInit(udword drv_no);
/* Writes the whole table into every copy; the write's result (unlike
   smFATUpdate, which always gives SM_OK). */
ERR_CODE sm_FATWriteAll(udword drv_no);
ERR_CODE sm_FATUpdate(udword drv_no);
int sm_InnerNoFATUpdate(udword drv_no);
int sm_InnerFATUpdate(udword drv_no);
ERR_CODE smcSetCluster(udword drv_no, udword cluster_no, ubyte val);
ERR_CODE smcUpdateBlock(udword drv_no, udword block, udword offset, const ubyte* p_buf, udword count);
/* Block updates that moved a logical block to a new physical block since
   start-up (a measure of the cost of small writes). */
udword sm_BlockRewriteCount(void);
/* Between these two calls, rewrites of one logical block that follow one
   another reach the card as one rewrite (at the latest when the hold ends,
   whose result is the first error of a held rewrite); reads through
   smcReadCluster see the held bytes. Nothing else may read or write the
   card meanwhile. Holds do not nest. */
void sm_HoldBlockUpdates(udword drv_no);
ERR_CODE sm_ReleaseBlockUpdates(udword drv_no);
/* Drops a hold without writing (its memory is released with the stack's). */
void sm_ForgetBlockUpdates(void);

/* FAT table access; out-of-range reads give 0, writes there do nothing. */
udword sm_GetFAT(udword drv_no, udword cluster);
void sm_SetFAT(udword drv_no, udword cluster, udword val);
/* Bytes in one cluster; the root ("cluster 0") is its own size. */
udword sm_ClusterBytes(udword drv_no);
/* Sectors per logical block of the card, 0 when the chip is unknown. */
udword sm_BlockSectors(udword drv_no);
udword sm_RootBytes(udword drv_no);
/* TRUE for a cluster number that may appear inside a chain. */
int sm_IsDataCluster(udword drv_no, udword cluster);
/* Frees a chain from its first cluster; ERR_INCORRECT_FAT when it runs into
   a free entry or does not end. */
ERR_CODE sm_FreeChain(udword drv_no, udword cluster);
/* Clusters in the chain from `first` (in *p_len, also when it fails);
   ERR_INCORRECT_FAT when it runs into a free or defective entry, leaves
   the table or loops back on itself. */
ERR_CODE sm_ChainLength(udword drv_no, udword first, udword* p_len);
/* The lowest free cluster below `limit` (the search resumes where the last
   one ended; frees move that point back); ERR_NO_EMPTY_CLUSTER when there
   is none. Allocating is the caller's: until it sets the entry, the same
   cluster is found again. */
ERR_CODE sm_LowestFreeCluster(udword drv_no, udword limit, udword* p_cluster);
/* A count that every change of the card or of the FAT in memory, and every
   mount, moves on. */
udword sm_ChangeCount(void);
void sm_NoteChange(void);
/* Number of data clusters (2 .. count + 1). */
udword sm_DataClusterCount(udword drv_no);
/* Current time from the port clock hook. */
void sm_GetTime(sTIME* p_time);

/* ---- Names and entries (fat_name.cpp) ----------------------------------- */

int sm_ConvertToFATName(const char* p_name, ubyte* p_short_name);
ERR_CODE sm_ExtractLastName(const char* p_name, char* p_last_name);
/* Checks the form of a path after the drive ("yx:\a\b"); returns the
   offset of the first component, or -1. */
int sm_CheckPathForm(const char* p_path);
/* Listing name from an 11-byte 8.3 form: "NAME.EXT" or "NAME". */
void sm_FATNameToString(const ubyte* p_fat_name, char* p_out);
void sm_EncodeEntry(ubyte* p_entry, const ubyte* p_fat_name, const sFILE_STAT* p_stat);
void sm_DecodeEntry(const ubyte* p_entry, sFILE_STAT* p_stat);
udword sm_EntryCluster(const ubyte* p_entry);
udword sm_EntrySize(const ubyte* p_entry);
void sm_SetEntryTime(ubyte* p_entry, const sTIME* p_time);

/* ---- Directories (fat_dir.cpp) ------------------------------------------ */

ERR_CODE sm_CheckPath(udword drv_no, const char* p_file_name, int check_mode, F_HANDLE* p_handle);
ERR_CODE sm_FindEntryInDirectory(udword drv_no, int find_mode, F_HANDLE h_parent, uintptr_t var_par,
                                 ubyte* p_info, udword* p_cluster, udword* p_offset);
ERR_CODE sm_AddToDirEntry(udword drv_no, F_HANDLE h_dir, const char* long_name, const unsigned short* p_unicode_name,
                          const sFILE_STAT* p_stat, int b_insert, udword cluster, udword offset);
ERR_CODE sm_DeleteFromDirEntry(udword drv_no, F_HANDLE h_dir, const char* long_name);
ERR_CODE sm_RemoveFile(udword drv_no, F_HANDLE h_dir, const char* p_name);
ERR_CODE sm_RemoveFirstBottommostDir(udword drv_no, F_HANDLE h_dir);
/* Resolves a path into the parent directory and the last name. */
ERR_CODE sm_ResolveParent(udword drv_no, const char* p_path, F_HANDLE* p_parent, char* p_last);
/* Free 8.3 form of name in h_dir (numeric tails for shortened names). */
ERR_CODE sm_MakeUniqueName(udword drv_no, F_HANDLE h_dir, const char* name, ubyte* fat_name);
/* Deletes the entry found at (cluster, offset) and its long-name entries. */
ERR_CODE sm_DeleteEntryAt(udword drv, F_HANDLE h_dir, udword cluster, udword offset, const ubyte* p_entry);
ERR_CODE sm_DeleteLongNamesBefore(udword drv, F_HANDLE h_dir, udword cluster, udword offset);
/* Writes a prepared entry into a free slot of h_dir; gives its place. */
ERR_CODE sm_AddRawEntry(udword drv, F_HANDLE h_dir, const ubyte* p_entry, udword* p_cluster, udword* p_offset);
/* Drive of a path, mounted on demand. */
ERR_CODE sm_EnterDrive(const char* p_path, udword* p_drv);
/* The stored name of an entry with the 0x05 escape undone. */
void sm_EntryName(const ubyte* p_entry, ubyte* p_name11);
/* TRUE when directory h is ancestor or lies below it. */
int sm_IsInsideDir(udword drv, F_HANDLE h, F_HANDLE ancestor);
/* A directory's entries in memory, read once for adding many entries in a
   row (only this directory may change meanwhile, and only through
   sm_AddEntryInImage). */
typedef struct {
    F_HANDLE dir;
    udword piece;     /* bytes per cluster; the root's size for the root */
    udword count;     /* clusters of the directory (1 for the root) */
    udword* clusters; /* their numbers (0 for the root) */
    ubyte* bytes;
} sDIR_IMAGE;
ERR_CODE sm_ReadDirImage(udword drv, F_HANDLE h_dir, sDIR_IMAGE* img);
void sm_FreeDirImage(sDIR_IMAGE* img);
/* sm_AddToDirEntry for a name that needs no tail, its searches done in the
   image (which follows the write): ERR_FILE_EXIST for a name there, and
   ERR_NOT_FOUND when the name needs a tail or the directory has no free
   entry (sm_AddToDirEntry then does what is needed). */
ERR_CODE sm_AddEntryInImage(udword drv, sDIR_IMAGE* img, const char* name, const sFILE_STAT* p_stat);
/* A walk over the listed entries of a directory (neither deleted nor long
   names, as FIND_FILE_INDEX counts them), up to its end mark. The position
   is plain data: it may be kept between calls while sm_ChangeCount stays
   the same. */
typedef struct {
    udword drv;
    F_HANDLE dir;
    udword cluster; /* 0: the root */
    udword piece;   /* byte offset of the current 512-byte piece in it */
    udword entry;   /* byte offset of the next entry in the piece */
    udword steps;   /* clusters walked, bounded by the table size */
    udword index;   /* listed entries passed */
} sDIR_WALK;
void sm_WalkStart(sDIR_WALK* w, udword drv, F_HANDLE h_dir);
/* The next listed entry into p_entry: SM_OK, ERR_NOT_FOUND at the end,
   ERR_INCORRECT_FAT on a broken chain. buf (512 bytes) holds the current
   piece while *loaded is set; clear it when buf held something else. */
ERR_CODE sm_WalkNext(sDIR_WALK* w, ubyte* buf, int* loaded, ubyte* p_entry);
/* Writes one 32-byte entry at (cluster, offset). */
ERR_CODE sm_WriteEntry(udword drv_no, udword cluster, udword offset, const ubyte* p_entry);

/* ---- Open files (fat_file.cpp) ------------------------------------------ */

extern sOPENED_LIST* s_openedFile[MAX_DRIVE];
/* A create (as smCreateFile) whose directory entry is written only when
   the file is closed, after its data and its FAT: a cut before then leaves
   no file, and one after it the whole file, never a shorter one. Until the
   close no listing shows the file. With NOT_IF_EXIST the name is checked
   when the entry is written, so a name that is taken (already, or by a
   file created meanwhile) makes the close fail with ERR_FILE_EXIST, the
   file's clusters free again; ALWAYS_CREATE removes a file of that name at
   once. The FAT and the entry go out under one hold (sm_HoldBlockUpdates),
   so where they share a block it is rewritten once. */
ERR_CODE sm_CreateFileUnlisted(const char* p_filename, udword fcreate_mode, F_HANDLE* p_handle);
/* Ends a record of sm_CreateFileUnlisted without listing the file: its
   clusters return to the free ones. ERR_INVALID_PARAM for other records. */
ERR_CODE sm_AbandonFile(F_HANDLE h_file);

/* What the entry of a closed unlisted file will say. */
typedef struct {
    F_HANDLE parent;
    udword cluster;
    udword size;
    sTIME time;
    char name[MAX_FILE_NAME_LEN + 1];
} sUNLISTED_FILE;
/* Ends a record of sm_CreateFileUnlisted with its data on the card and its
   chain in the FAT in memory only, and gives what its entry will say: files
   closed so are listed together by sm_ListFiles, which costs the FAT and
   directory writes of one file for all of them. Until then no listing
   shows them, and their names are not checked against files created
   meanwhile. A failure gives the chain back to the free clusters. */
ERR_CODE sm_CloseUnlisted(F_HANDLE h_file, sUNLISTED_FILE* p_file);
/* Lists closed unlisted files in order: the FAT first (the chains of all
   of them), then their entries, under one hold. A cut leaves every one of
   them whole or absent. Stops at the first that fails, whose error is
   returned; *p_listed gets how many were listed before it, and the chains
   of the others go back to the free clusters (on a write that failed on
   the card they stay taken, as an entry may be there). */
ERR_CODE sm_ListFiles(udword drv_no, const sUNLISTED_FILE* files, udword count, udword* p_listed);
void sm_ReleaseAllOpened(udword drv_no);
/* TRUE when any record of the drive has this first cluster. */
int sm_IsFileOpened(udword drv_no, udword cluster);
/* After a move: records of that file now live in another directory. */
void sm_SetOpenedParent(udword drv_no, udword cluster, F_HANDLE h_parent);

YX_END_C

#endif
