/* Heap manager (one main heap, one optional partition) and the memory and
   string function tables every library module allocates through. */
#ifndef YXMEM_H
#define YXMEM_H

#include "yxtypes.h"

YX_BEGIN_C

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

#define GMSTRUCTSIZE() ((unsigned)sizeof(GMHEAPALLOCLIST))
#define GM_ALIGN ((unsigned)(sizeof(void*) > 4 ? 8 : 4))

#define GM_ST_FREE 0
#define GM_ST_S_ALLOCATED 1
#define GM_ST_D_ALLOCATED 2

#define MALLOC_EX_AUTOFREE 0x1
#define MALLOC_EX_MEMSET 0x2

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

/* The tables the whole library calls; filled by the start-up. */
extern YXMEMFUNC yx_mem_func;
extern YXSTRFUNC yx_str_func;

void gm_heap_init(GM_HEAP_DEF* p_def);
void* gm_malloc(unsigned size);
void* gm_zi_malloc(unsigned size);
void* gm_calloc(int count, unsigned size);
void* gm_malloc_ex(unsigned size, int ex_flag, unsigned char init_val);
void gm_free(void* pt);
void gm_free_ex(void);
unsigned gm_availablesize(void);
void* gm_make_mem_part(YXMEMFUNC* p_mem_sub, unsigned size, int* err_no);

void* gm_sub_malloc(unsigned size);
void* gm_zi_sub_malloc(unsigned size);
void* gm_sub_calloc(int count, unsigned size);
void* gm_sub_malloc_ex(unsigned size, int ex_flag, unsigned char init_val);
void gm_sub_free(void* pt);
unsigned gm_sub_availablesize(void);
void gm_sub_free_ex(void);
void* gm_sub_null_func(YXMEMFUNC* p_mem_sub, unsigned size, int* err_no);

void gm_memset(void* p, unsigned char value, unsigned count);
int gm_sprintf(unsigned char* buf, const unsigned char* fmt, ...);
void gm_lowercase(unsigned char* ptr, int count);
void gm_uppercase(unsigned char* ptr, int count);
int gm_compare(const unsigned char* pt1, const unsigned char* pt2);

/* The heap's list heads, for inspection. */
extern GMHEAPALLOCLIST* _gm_man_list;
extern GMHEAPALLOCLIST* _gm_sub_list;

YX_END_C

#endif
