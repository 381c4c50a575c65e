/* Heap manager: first fit over an address-ordered list of blocks that cover
   the heap without gaps, one optional partition carved from a main-heap
   block, auto-free blocks, and the library's own string helpers. */
#include "yxmem.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "yxos/yxos_internal.h"

// Hands out memory from a main heap and from one optional partition inside it. Each heap is a list
// of blocks whose header sits right before the payload, and both heaps share the same search,
// split and merge code, chosen by the list head passed in. Allocation, freeing and the free-size
// totals run under one resource lock, while clearing or filling a new block happens after the lock
// is released. gm_heap_init must come first; until then allocations return null. The string
// helpers at the end use none of this state.
GMHEAPALLOCLIST* _gm_man_list;
// Null while no partition exists. Otherwise it points at the partition's first block, which is
// also the payload address of the main-heap block holding it.
GMHEAPALLOCLIST* _gm_sub_list;

namespace {

typedef GMHEAPALLOCLIST Block;

const unsigned kHeader = sizeof(Block);
const unsigned kAlign = GM_ALIGN;
const unsigned kMinSplit = kHeader;  /* a rest this small is handed out with the block */
const unsigned kPartMin = 40;
const unsigned kPartOverhead = 12;
// Taken off the holding block's size when a partition is reset: its header, plus 8 payload bytes
// that stay unused.
const unsigned kSubFreeExSlack = kHeader + 8;

void enter() { _yx_os_res_lock(YXOS_RESID_MEM); }
void leave() { _yx_os_res_unlock(YXOS_RESID_MEM); }

/* Block size for a request: header plus the request rounded up to the
   block alignment (4 on the console). Returns 0 when the request is too
   large to describe. */
unsigned block_size(unsigned n) {
    // Keeps the sum below from wrapping into a tiny block. With a 16-byte header and alignment 4,
    // a request of 5 gives 24.
    if (n > 0xFFFFFFFFu - (kHeader + kAlign)) return 0;
    return (n + kHeader + kAlign - 1) & ~(kAlign - 1);
}

void* payload(Block* b) { return (char*)b + kHeader; }
Block* header_of(void* p) { return (Block*)((char*)p - kHeader); }

// Turns the range into one free block. Only the start is rounded up; an uneven end stays in the
// size of the last block. Since cuts are made at aligned sizes from the front, block addresses
// stay aligned.
void heap_setup(Block** head, void* start, void* end) {
    unsigned long s = ((unsigned long)start + kAlign - 1) & ~(unsigned long)(kAlign - 1);
    Block* b = (Block*)s;
    b->prev = nullptr;
    b->next = nullptr;
    b->state = GM_ST_FREE;
    b->size = (unsigned)((unsigned long)end - s);
    *head = b;
}

// Here size already includes the header; 0 stands for a request block_size refused. The caller
// must hold the lock.
void* get_gm_alloc(Block* list, int state, unsigned size) {
    if (size == 0) return nullptr;
    for (Block* b = list; b; b = b->next) {
        if (b->state != GM_ST_FREE || b->size < size) continue;
        unsigned rest = b->size - size;
        // The rest must be larger than a header, or it could hold no payload. Otherwise the block
        // goes out whole, somewhat larger than asked.
        if (rest > kMinSplit) {
            Block* r = (Block*)((char*)b + size);
            r->prev = b;
            r->next = b->next;
            r->state = GM_ST_FREE;
            r->size = rest;
            // The old successor must point back to the new rest, or a later merge would walk to
            // the wrong block.
            if (b->next) b->next->prev = r;
            b->next = r;
            b->size = size;
        }
        b->state = state;
        return payload(b);
    }
    return nullptr;
}

/* Merges b with its successor, which must be free. */
void absorb_next(Block* b) {
    Block* n = b->next;
    b->size += n->size;
    b->next = n->next;
    if (n->next) n->next->prev = b;
}

/* Marks b free and merges it with free neighbours; returns the block that
   now holds it. */
Block* release_block(Block* b) {
    b->state = GM_ST_FREE;
    // The successor goes first, while b still names this block. Merging always keeps the lower
    // header, so the first block never moves and the list head stays valid.
    if (b->next && b->next->state == GM_ST_FREE) absorb_next(b);
    if (b->prev && b->prev->state == GM_ST_FREE) {
        b = b->prev;
        absorb_next(b);
    }
    return b;
}

/* The block of the list whose payload starts at p, or nullptr. The search
   compares payload addresses: a pointer the heap never handed out (NULL
   + 16, a stack address) has no header to compute, so none is. */
Block* owner(Block* list, const void* p) {
    for (Block* b = list; b; b = b->next)
        if (payload(b) == p) return b;
    return nullptr;
}

void _gm_free_oper(void* pt, Block* list) {
    Block* h = owner(list, pt);
    if (!h || h->state == GM_ST_FREE) return;
    release_block(h);
}

// Counts headers along with payload and adds up scattered blocks, so a single request of this size
// can't succeed.
unsigned free_total(Block* list) {
    unsigned sum = 0;
    for (Block* b = list; b; b = b->next)
        if (b->state == GM_ST_FREE) sum += b->size;
    return sum;
}

void free_auto_blocks(Block* list) {
    // The walk has to go on from the returned block, because b's own header may just have been
    // merged into its predecessor.
    for (Block* b = list; b; b = b->next)
        if (b->state == GM_ST_D_ALLOCATED) b = release_block(b);
}

/* count * size, or 0 when the product does not fit. */
unsigned array_bytes(int count, unsigned size) {
    if (count < 0) return 0;
    unsigned long long n = (unsigned long long)(unsigned)count * size;
    if (n > 0xFFFFFFFFull) return 0;
    return (unsigned)n;
}

// Takes the address of the head so that it is read under the lock; the partition may be dropped by
// another task before that.
void* alloc_in(Block** head, unsigned size, int state) {
    enter();
    void* p = *head ? get_gm_alloc(*head, state, block_size(size)) : nullptr;
    leave();
    return p;
}

void* zeroed(void* p, unsigned size) {
    if (p) memset(p, 0, size);
    return p;
}

// A zero count with a nonzero size still gets a header-only block, unlike gm_malloc(0), which
// returns null. A negative count or a product over 32 bits gives null.
void* calloc_in(Block** head, int count, unsigned size) {
    if (size == 0) return nullptr;
    unsigned bytes = array_bytes(count, size);
    /* An overflowing product must not hand out a short block. */
    if (bytes == 0 && count != 0) return nullptr;
    return zeroed(alloc_in(head, bytes == 0 ? 0 : bytes, GM_ST_S_ALLOCATED), bytes);
}

void* malloc_ex_in(Block** head, unsigned size, int ex_flag, unsigned char init_val) {
    if (size == 0) return nullptr;
    int state = (ex_flag & MALLOC_EX_AUTOFREE) ? GM_ST_D_ALLOCATED : GM_ST_S_ALLOCATED;
    void* p = alloc_in(head, size, state);
    // Fills only the requested bytes, not the padding from rounding.
    if (p && (ex_flag & MALLOC_EX_MEMSET)) memset(p, init_val, size);
    return p;
}

}  // namespace

// Takes no lock and forgets every earlier block and the partition, so it belongs before any other
// heap use.
void gm_heap_init(GM_HEAP_DEF* p_def) {
    heap_setup(&_gm_man_list, p_def->heapstart, p_def->heapend);
    _gm_sub_list = nullptr;
}

void* gm_malloc(unsigned size) {
    if (size == 0) return nullptr;
    return alloc_in(&_gm_man_list, size, GM_ST_S_ALLOCATED);
}

void* gm_zi_malloc(unsigned size) { return zeroed(gm_malloc(size), size); }

void* gm_calloc(int count, unsigned size) { return calloc_in(&_gm_man_list, count, size); }

void* gm_malloc_ex(unsigned size, int ex_flag, unsigned char init_val) {
    return malloc_ex_in(&_gm_man_list, size, ex_flag, init_val);
}

void gm_free(void* pt) {
    if (!pt) return;
    enter();
    if (_gm_man_list) _gm_free_oper(pt, _gm_man_list);
    // Freeing the partition's own memory ends the partition; later gm_sub_ calls then find no list
    // and a new partition can be made.
    if (pt == (void*)_gm_sub_list) _gm_sub_list = nullptr;
    leave();
}

// Frees only blocks allocated with MALLOC_EX_AUTOFREE. The partition's memory is allocated as an
// ordinary block and survives.
void gm_free_ex(void) {
    enter();
    free_auto_blocks(_gm_man_list);
    leave();
}

unsigned gm_availablesize(void) {
    enter();
    unsigned n = free_total(_gm_man_list);
    leave();
    return n;
}

// Returns the partition's memory, to be released with gm_free, or null with a code: 1 size under
// 40, 2 no function table, 3 no main heap, 4 a partition already exists, 5 too large or no room.
// err_no may be null. The table is filled only on success.
void* gm_make_mem_part(YXMEMFUNC* p_mem_sub, unsigned size, int* err_no) {
    int dummy = 0;
    if (!err_no) err_no = &dummy;
    if (size < kPartMin) {
        *err_no = 1;
        return nullptr;
    }
    if (!p_mem_sub) {
        *err_no = 2;
        return nullptr;
    }
    enter();
    void* block = nullptr;
    if (!_gm_man_list) {
        *err_no = 3;
    } else if (_gm_sub_list) {
        *err_no = 4;
    } else if (size > 0xFFFFFFFFu - 64 ||
               !(block = get_gm_alloc(_gm_man_list, GM_ST_S_ALLOCATED, block_size(size + kPartOverhead)))) {
        *err_no = 5;
    } else {
        // get_gm_alloc was called directly because the lock is already held. The new list starts
        // inside the block just taken, so its headers use up part of size.
        heap_setup(&_gm_sub_list, block, (char*)block + size);
        p_mem_sub->malloc = gm_sub_malloc;
        p_mem_sub->zimalloc = gm_zi_sub_malloc;
        p_mem_sub->calloc = gm_sub_calloc;
        p_mem_sub->free = gm_sub_free;
        p_mem_sub->availablemem = gm_sub_availablesize;
        p_mem_sub->malloc_ex = gm_sub_malloc_ex;
        p_mem_sub->free_ex = gm_sub_free_ex;
        // A partition can't be divided again: this entry returns null and leaves the error code
        // alone.
        p_mem_sub->make_mem_partition = gm_sub_null_func;
        *err_no = 0;
    }
    leave();
    return block;
}

void* gm_sub_malloc(unsigned size) {
    if (size == 0) return nullptr;
    return alloc_in(&_gm_sub_list, size, GM_ST_S_ALLOCATED);
}

void* gm_zi_sub_malloc(unsigned size) { return zeroed(gm_sub_malloc(size), size); }

void* gm_sub_calloc(int count, unsigned size) { return calloc_in(&_gm_sub_list, count, size); }

void* gm_sub_malloc_ex(unsigned size, int ex_flag, unsigned char init_val) {
    return malloc_ex_in(&_gm_sub_list, size, ex_flag, init_val);
}

void gm_sub_free(void* pt) {
    if (!pt) return;
    enter();
    if (_gm_sub_list) _gm_free_oper(pt, _gm_sub_list);
    leave();
}

unsigned gm_sub_availablesize(void) {
    enter();
    unsigned n = _gm_sub_list ? free_total(_gm_sub_list) : 0;
    leave();
    return n;
}

// Drops all partition blocks at once, whether or not they were marked auto-free, so every pointer
// into the partition becomes invalid.
void gm_sub_free_ex(void) {
    enter();
    if (_gm_sub_list) {
        Block* holder = header_of(_gm_sub_list);
        // The size isn't stored anywhere, so it is worked out from the main-heap header before the
        // partition. This relies on the partition starting exactly at that block's payload.
        heap_setup(&_gm_sub_list, _gm_sub_list, (char*)_gm_sub_list + holder->size - kSubFreeExSlack);
    }
    leave();
}

void* gm_sub_null_func(YXMEMFUNC*, unsigned, int*) { return nullptr; }

void gm_memset(void* p, unsigned char value, unsigned count) { memset(p, value, count); }

int gm_sprintf(unsigned char* buf, const unsigned char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vsprintf((char*)buf, (const char*)fmt, ap);
    va_end(ap);
    return n;
}

// Stops at count or at the first zero byte, and changes ASCII letters only.
void gm_lowercase(unsigned char* ptr, int count) {
    for (int i = 0; i < count && ptr[i]; ++i)
        if (ptr[i] >= 'A' && ptr[i] <= 'Z') ptr[i] += 0x20;
}

void gm_uppercase(unsigned char* ptr, int count) {
    for (int i = 0; i < count && ptr[i]; ++i)
        if (ptr[i] >= 'a' && ptr[i] <= 'z') ptr[i] -= 0x20;
}

// Compares unsigned bytes and returns their difference, with the shorter string first: "ab"
// against "abc" gives 0 - 99 = -99.
int gm_compare(const unsigned char* pt1, const unsigned char* pt2) {
    for (;; ++pt1, ++pt2)
        if (*pt1 == 0 || *pt2 == 0 || *pt1 != *pt2) return (int)*pt1 - (int)*pt2;
}
