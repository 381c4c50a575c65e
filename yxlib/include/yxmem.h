/* Heap manager (one main heap, one optional partition) and the memory and
   string function tables every library module allocates through. */
#ifndef YXMEM_H
#define YXMEM_H

#include "yxtypes.h"

YX_BEGIN_C

/* Bounds of a heap: the bytes from heapstart (raised to a multiple of 4) up
   to heapend. */
typedef struct tagGM_HEAP_DEF {
    void* heapstart;
    void* heapend;
} GM_HEAP_DEF;

/* Header in front of every block: 16 bytes on the console. On a 64-bit
   host the two links are 8 bytes each, so the header is 24 bytes and blocks
   are 8-byte aligned (pointers stored in heap blocks must be aligned). */
typedef struct tagGMHEAPALLOCLIST {
    struct tagGMHEAPALLOCLIST* prev;
    struct tagGMHEAPALLOCLIST* next;
    int state;
    unsigned size; /* bytes of the whole block, this header included */
} GMHEAPALLOCLIST;

#define GMSTRUCTSIZE() ((unsigned)sizeof(GMHEAPALLOCLIST)) /* bytes of a block header */
#define GM_ALIGN ((unsigned)(sizeof(void*) > 4 ? 8 : 4)) /* alignment of every block */

/* Block states. */
#define GM_ST_FREE 0 /* free */
#define GM_ST_S_ALLOCATED 1 /* allocated */
#define GM_ST_D_ALLOCATED 2 /* allocated with MALLOC_EX_AUTOFREE: freed by free_ex */

/* Flags of malloc_ex. */
#define MALLOC_EX_AUTOFREE 0x1 /* the block goes with the next free_ex */
#define MALLOC_EX_MEMSET 0x2 /* the block is filled with init_val */

/* The memory functions: every allocation of the library and of a program
   goes through one of these tables. yx_mem_func works on the main heap; a
   partition made with make_mem_partition fills another table of the same
   shape. Every entry returns null (or 0) when it cannot serve; size 0 gives
   null. */
typedef struct tagYXMEMFUNC {
    void* (*malloc)(unsigned size);
    void* (*zimalloc)(unsigned size);
    void* (*calloc)(int count, unsigned size);
    void (*free)(void* pt);
    unsigned (*availablemem)(void);
    void* (*malloc_ex)(unsigned size, int ex_flag, unsigned char init_val);
    void (*free_ex)(void);
    void* (*make_mem_partition)(struct tagYXMEMFUNC* p_mem_sub, unsigned size, int* err_no);
} YXMEMFUNC;

/* The string functions on unsigned-char strings, with the meaning of the C
   library's routines of the same names; yxstrlen is strlen, compare is
   gm_compare, uppercase and lowercase are gm_uppercase and gm_lowercase,
   trim_right drops trailing white space. */
typedef struct tagYXSTRFUNC {
    void (*memset)(void* p, unsigned char value, unsigned count);
    void* (*memcpy)(void* dst, const void* src, unsigned count);
    unsigned char* (*strcpy)(unsigned char* dst, const unsigned char* src);
    unsigned char* (*strncpy)(unsigned char* dst, const unsigned char* src, unsigned count);
    unsigned char* (*strcat)(unsigned char* dst, const unsigned char* src);
    unsigned char* (*strncat)(unsigned char* dst, const unsigned char* src, unsigned count);
    int (*yxstrlen)(const unsigned char* s);
    int (*sprintf)(unsigned char* buf, const unsigned char* fmt, ...);
    void (*uppercase)(unsigned char* ptr, int count);
    void (*lowercase)(unsigned char* ptr, int count);
    int (*compare)(const unsigned char* pt1, const unsigned char* pt2);
    unsigned char* (*trim_right)(unsigned char* s);
} YXSTRFUNC;

/* The memory table the whole library calls (the main heap); filled by the
   start-up before YxMain runs. Allocate through it rather than malloc. */
extern YXMEMFUNC yx_mem_func;
/* The string table; filled by the start-up. */
extern YXSTRFUNC yx_str_func;

/* Makes the bytes of p_def one free block and forgets every block and the
   partition. The start-up calls it; calling it again discards everything. */
void gm_heap_init(GM_HEAP_DEF* p_def);
/* A block of size bytes from the main heap (first fit), not cleared; null
   when none is free or size is 0. Each block costs GMSTRUCTSIZE() bytes of
   header more. Takes the MEM lock. */
void* gm_malloc(unsigned size);
/* As gm_malloc, the bytes zeroed. */
void* gm_zi_malloc(unsigned size);
/* count * size zeroed bytes; null when size is 0 or none is free. */
void* gm_calloc(int count, unsigned size);
/* As gm_malloc with flags: MALLOC_EX_AUTOFREE marks the block for gm_free_ex,
   MALLOC_EX_MEMSET fills it with init_val. */
void* gm_malloc_ex(unsigned size, int ex_flag, unsigned char init_val);
/* Gives a block back, merging it with free neighbours. Null, a free block or
   a pointer the main heap does not own change nothing. Freeing the
   partition's block ends the partition. */
void gm_free(void* pt);
/* Frees every block taken with MALLOC_EX_AUTOFREE. */
void gm_free_ex(void);
/* Bytes in the free blocks of the main heap, their headers included (the
   largest block that can be had is smaller). */
unsigned gm_availablesize(void);
/* Makes the partition: a second heap of size bytes inside one main-heap
   block, whose functions it puts in *p_mem_sub. Result the block (free it
   with gm_free to end the partition), or null with *err_no 1 (size below
   40), 2 (null table), 3 (no main heap), 4 (a partition exists) or 5 (no
   main-heap block large enough); *err_no 0 on success. */
void* gm_make_mem_part(YXMEMFUNC* p_mem_sub, unsigned size, int* err_no);

/* gm_malloc in the partition; null without a partition. */
void* gm_sub_malloc(unsigned size);
/* gm_zi_malloc in the partition; null without a partition. */
void* gm_zi_sub_malloc(unsigned size);
/* gm_calloc in the partition; null without a partition. */
void* gm_sub_calloc(int count, unsigned size);
/* gm_malloc_ex in the partition; null without a partition. */
void* gm_sub_malloc_ex(unsigned size, int ex_flag, unsigned char init_val);
/* gm_free in the partition. */
void gm_sub_free(void* pt);
/* gm_availablesize of the partition; 0 without a partition. */
unsigned gm_sub_availablesize(void);
/* Empties the partition at once (every block in it is freed); the partition
   itself stays. */
void gm_sub_free_ex(void);
/* The partition table's make_mem_partition: always null (a partition holds
   no partition). */
void* gm_sub_null_func(YXMEMFUNC* p_mem_sub, unsigned size, int* err_no);

/* Sets count bytes at p to value. */
void gm_memset(void* p, unsigned char value, unsigned count);
/* vsprintf into buf; result the number of characters written. buf must be
   large enough: nothing is checked. */
int gm_sprintf(unsigned char* buf, const unsigned char* fmt, ...);
/* Lower-cases A-Z in the first count bytes of ptr, stopping at a NUL; other
   bytes (Korean ones too) stay. */
void gm_lowercase(unsigned char* ptr, int count);
/* Upper-cases a-z in the first count bytes of ptr, stopping at a NUL. */
void gm_uppercase(unsigned char* ptr, int count);
/* Compares two strings byte by byte, case-sensitive: the first differing
   byte of pt1 less that of pt2 (as unsigned bytes), 0 when equal. */
int gm_compare(const unsigned char* pt1, const unsigned char* pt2);

/* First block header of the main heap, for inspection. */
extern GMHEAPALLOCLIST* _gm_man_list;
/* First block header of the partition (null when there is none). */
extern GMHEAPALLOCLIST* _gm_sub_list;

YX_END_C

#endif
