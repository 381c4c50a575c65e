/* Declarations shared by the storage modules (port, buffer pool, block
 * layer, chip driver, file system). Not part of the public API.
 *
 * The workbench build compiles the same sources with YX_WORKBENCH defined:
 * the chip driver then talks to the flash emulation of a card image
 * directly, and storage memory goes through the emulation's tracking
 * allocator (see media_chip.h).
 */
#ifndef MEDIA_INTERNAL_H
#define MEDIA_INTERNAL_H

#include "yxstdio.h"

YX_BEGIN_C

/* ---- Port configuration -------------------------------------------------- */

#define MAX_DRIVE 1
#define CPU_MIPS 1200
#define SECTOR_SIZE 512
#ifndef FAT_UPDATE_WHEN_FILE_CLOSE
#define FAT_UPDATE_WHEN_FILE_CLOSE 1
#endif

/* Storage memory and random numbers. */
void* sm_Malloc(unsigned size);
void sm_Free(void* p);
#define SM_MALLOC(size) sm_Malloc(size)
#define SM_FREE(p) sm_Free(p)
int sm_Random(void);
void sm_Srand(unsigned seed);
#define SM_RANDOM() sm_Random()
#define SM_SRAND(seed) sm_Srand(seed)

#define NOT_INITIALIZED 0
#define INITIALIZED 10

/* ---- Port hooks (filled from the firmware's card I/O table) -------------- */

#define SM_PORT_HOOK_COUNT 13

/* A slot of the firmware table; each slot is cast to its hook's type. */
typedef void (*SM_PORT_FN)(void);

extern void (*sm_write_yx40)(ubyte data);
extern ubyte (*sm_read_yx40)(void);
extern void (*sm_busy_yx40)(void);
extern void (*sm_read_en_yx40)(void);
extern void (*sm_read_dis_yx40)(void);
extern void (*SM_ALE_EN)(int drv_no);
extern void (*SM_ALE_DIS)(int drv_no);
extern void (*SM_CLE_EN)(int drv_no);
extern void (*SM_CLE_DIS)(int drv_no);
extern void (*SM_CHIP_EN)(int drv_no);
extern void (*SM_CHIP_DIS)(int drv_no);
extern void (*SM_WP_DIS)(void);
extern void (*SM_WP_EN)(void);

/* Copies slot i of a firmware table into the hook of row i. */
void sm_PortHooksSet(const SM_PORT_FN table[SM_PORT_HOOK_COUNT]);

/* ---- Byte and string helpers used instead of the C library --------------- */

int sm_memcmp(const void* a, const void* b, udword n);
void* sm_memcpy(void* dst, const void* src, udword n);
void* sm_memset(void* dst, int val, udword n);
int sm_strcmp(const ubyte* a, const ubyte* b);
ubyte* sm_strcpy(ubyte* dst, const ubyte* src);
udword sm_strlen(const ubyte* s);

/* ---- Buffer pool ---------------------------------------------------------- */

#define SM_POOL_BUFFERS 3
#define SM_POOL_DATA_SIZE 514

/* ---- ECC ------------------------------------------------------------------ */

#define ECC_DATA_SIZE 256
#define ECC_SIZE 3

ERR_CODE sm_ECCEncode(const ubyte* p_buf, ubyte* p_ecc);
ERR_CODE sm_ECCCorrect(const ubyte* p_data, const ubyte* ecc1, const ubyte* ecc2, udword* p_offset,
                       ubyte* p_corrected);
ERR_CODE sm_ECCDecode(ubyte* p_buf, const ubyte* p_ecc);

/* ---- Chip driver ------------------------------------------------------------ */

#define PAGE_SIZE_256 256
#define PAGE_SIZE_512 512

#define VI_3_3 0
#define VI_5 1
#define MAX_VI_NUM 2

#define READ1_CMD 0x00
#define RESET_PTR_CMD 0x00
#define READ1_1_CMD 0x01
#define READ2_CMD 0x50
#define SEQ_DATA_INPUT_CMD 0x80
#define PAGE_PROGRAM_CMD 0x10
#define BLOCK_ERASE_CMD 0x60
#define BLOCK_ERASE_CFM_CMD 0xD0
#define READ_STATUS_CMD 0x70
#define READ_ID_CMD 0x90
#define RESET_CMD 0xFF

#define STATUS_READY 0x40
#define STATUS_FAIL 0x01
#define WAIT_STATUS_COUNT (((CPU_MIPS / 5) * 3000) * 2)

extern const ubyte g_mCode[MAX_MI_NUM];
extern const ubyte g_dCode[MAX_MI_NUM][MAX_DI_NUM][MAX_VI_NUM];

/* Looks an identification pair up in the code tables: maker first, then
   capacities upward with 3.3 V before 5 V. SM_OK or ERR_CARD_NOT_DETECTED. */
ERR_CODE sm_LookupDevice(ubyte maker, ubyte device, udword* p_maker_index, udword* p_device_index);

void sm_IOInitDefaultValue(void);
/* Identifies the chip when needed; gives the device index and page size. */
ERR_CODE sm_PreIO(udword drv_no);
ERR_CODE sm_PostIO(udword drv_no);
udword sm_DeviceIndex(udword drv_no);
udword sm_PageSize(udword drv_no);
/* Reads the 512 data bytes of sector into p_buf and its 16 redundant bytes
   into p_spare, one read command a page: the read runs on from the data
   into the redundant bytes, as on the chip. */
ERR_CODE smpFlashReadSectorWithSpare(udword drv_no, udword sector, ubyte* p_buf, ubyte* p_spare);

/* ---- Block layer ------------------------------------------------------------- */

#define P_SECTOR_SIZE 528
#define SPARE_SIZE 16
#define P_ZONE_MAX 1024
#define L_ZONE_MAX 1000

#define UNUSED_PBLOCK 0xFFFF
#define INVALID_PBLOCK 0xFFEE
#define UNUSED_LBLOCK 0

#define SM_INVALID_BLOCK_MARK 0xF0

/* Redundant-area layout of one sector. */
#define SPARE_DATA_STATUS 4
#define SPARE_BLOCK_STATUS 5
#define SPARE_ADDR1 6
#define SPARE_ECC2 8
#define SPARE_ADDR2 11
#define SPARE_ECC1 13

extern const sDEV_INFO s_devInfo[MAX_DI_NUM];

/* Block address word of logical block lblock (parity in bit 0). */
uword sm_BlockAddressWord(udword lblock);
/* Logical block number of an address word within its zone; -1 when the
   word is not a valid block address. */
int sm_AddressBlockInZone(uword word);

void sm_LPTInitDefaultValue(void);
ERR_CODE sm_LPTInit(udword drv_no);
ERR_CODE sm_PreLPT(udword drv_no);
/* Forgets the tables' validity (they stay allocated until the next build). */
void sm_LPTMarkUninitialized(udword drv_no);
/* Geometry row of an identified drive (valid once sm_PreLPT succeeded). */
const sDEV_INFO* sm_DevInfo(udword drv_no);
/* Byte address of a physical block's first sector. */
udword sm_BlockAddr(udword drv_no, udword pblock);
void sm_markBadBlock(udword drv_no, udword pblock);
/* Reads sector sector_in_block of physical block pba in one pass with its
   redundant bytes. An erased sector (its redundant bytes all 0xFF, as
   smlIsPhysSectorErased judges) reads as 0xFF and sets *p_erased; any
   other is checked and repaired by ECC as smlReadPhysBlock does, with the
   same results. */
ERR_CODE sm_ReadPhysSectorOrErased(udword drv_no, udword pba, udword sector_in_block, ubyte* p_buf, int* p_erased);
ERR_CODE sm_WriteCISBlock(udword drv_no, udword pblock_no);

/* Read access to the translation tables for the card tools and the
   maintenance code; valid while the drive is initialised. */
uword sm_PBlockEntry(udword drv_no, udword pblock);
void sm_SetPBlockEntry(udword drv_no, udword pblock, uword entry);
udword sm_LBlockEntry(udword drv_no, udword lblock);
void sm_SetLBlockEntry(udword drv_no, udword lblock, udword pblock);

/* Census of the physical blocks after a table build. */
typedef struct tagsBLOCK_CENSUS {
    udword mapped;   /* blocks holding a logical block */
    udword free;     /* erased blocks */
    udword bad;      /* blocks with a bad status byte */
    udword cis;      /* blocks whose address reads 0 */
    udword unmapped; /* blocks with an address the table does not use */
} sBLOCK_CENSUS;

ERR_CODE sm_LPTCensus(udword drv_no, sBLOCK_CENSUS* p_census);

/* The card events of the block layer lead to the file system's. */
void SMCBCardInserted(udword drv_no);
void SMCBCardEjected(udword drv_no);

YX_END_C

#endif
