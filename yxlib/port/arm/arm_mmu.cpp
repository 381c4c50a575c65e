// Translation tables and the stack guard.
//
// Every megabyte of the address space maps onto itself as a section with
// full access, uncached (the port ran without the MMU before; devices,
// RAM and the program see the same addresses). The megabytes from 0 to the
// end of the console heap, where the kernel takes the threads' stacks, are
// mapped through fine page tables of 1 KiB pages instead, so the guard can
// make single pages read-only; the program's code stays read-only. RAM is mapped a second time at kRamWindow: the
// data abort handler carries out, through that window, the writes that hit
// a guarded page without being a stack overflow.
//
// Supervisor code meets the page permissions because the control
// register's S bit is set: access bits 00 mean read-only for privileged
// code. The guard therefore catches writes only; a stack that runs over
// its block always writes (every call pushes its return address), and
// reads of the memory below, the heap headers foremost, run at full speed.
#include "arm_mmu.h"

#include "yxconfig.h"

extern "C" uint32_t __yx_mmu_l1[], __yx_mmu_fine[], __yx_mmu_end[];
extern "C" char __yx_text_end[], __yx_heap_end[], __yx_ram_end[];

namespace {

const uint32_t kMiB = 1u << 20;
const uint32_t kPage = 1u << 10;  // tiny page of a fine table
const uint32_t kPagesPerMiB = kMiB / kPage;
const uint32_t kRamWindow = 0xA0000000u;

// First-level descriptors (domain 0, bit 4 set as the ARM9 cores want it).
const uint32_t kSectionFullAccess = (3u << 10) | (1u << 4) | 2u;
const uint32_t kFineTable = (1u << 4) | 3u;
// Tiny page descriptors: access bits 11 full, 00 read-only (S bit set).
const uint32_t kTinyFullAccess = (3u << 4) | 3u;
const uint32_t kTinyReadOnly = 3u;

const uint32_t kControlMmu = 1u << 0;
const uint32_t kControlS = 1u << 8;
const uint32_t kControlR = 1u << 9;
const uint32_t kDomain0Client = 1u;

static_assert(YXCFG_STACK_GUARD_BYTES % 1024 == 0 && YXCFG_STACK_GUARD_BYTES > 0 &&
                  YXCFG_STACK_GUARD_BYTES < (1 << 20),
              "the guard is whole 1 KiB pages, less than a megabyte");

// The window is a fixed number of pages ending with the page that holds
// the block's first byte less one: at least YXCFG_STACK_GUARD_BYTES below
// the block, whatever its alignment.
const uint32_t kWindowPages = YXCFG_STACK_GUARD_BYTES / kPage + 1;

// Pages of the fine tables: [s_fine_first, s_fine_end).
uint32_t s_fine_first;
uint32_t s_fine_end;

// The guarded window, pages [s_lo, s_lo + kWindowPages) (none when s_lo is
// 0), and whose it is.
uint32_t s_lo;
const char* s_bottom;
int s_slot = -1;

uint32_t* tiny(uint32_t page) { return &__yx_mmu_fine[page - s_fine_first]; }

void invalidate_tlb_entry(uint32_t addr) {
    asm volatile("mcr p15, 0, %0, c8, c7, 1" : : "r"(addr) : "memory");
}

// Sets the access of the window's pages; a switch does this twice, so
// the loop is short and of fixed length.
void set_window(uint32_t lo, uint32_t desc_bits) {
    uint32_t* d = tiny(lo);
    uint32_t addr = lo * kPage;
    for (uint32_t i = 0; i < kWindowPages; ++i, addr += kPage) {
        d[i] = addr | desc_bits;
        invalidate_tlb_entry(addr);
    }
}

void build_tables(void) {
    uint32_t last_mib = ((uint32_t)__yx_heap_end - 1) / kMiB;
    uint32_t pages = (last_mib + 1) * kPagesPerMiB;
    // The linker script reserves the fine tables for the megabytes from 0
    // to the heap's last.
    if (__yx_mmu_fine + pages > __yx_mmu_end) pages = 0;
    s_fine_first = 0;
    s_fine_end = pages;

    for (uint32_t mib = 0; mib < 4096; ++mib) __yx_mmu_l1[mib] = mib * kMiB | kSectionFullAccess;
    uint32_t ram_mib = (uint32_t)__yx_ram_end / kMiB;
    for (uint32_t mib = 0; mib < ram_mib; ++mib)
        __yx_mmu_l1[kRamWindow / kMiB + mib] = mib * kMiB | kSectionFullAccess;
    for (uint32_t i = 0; i < pages / kPagesPerMiB; ++i)
        __yx_mmu_l1[i] = (uint32_t)&__yx_mmu_fine[i * kPagesPerMiB] | kFineTable;
    // Four pages a pass (a fine table is 1024 of them): the start-up maps
    // all of it this way. The vectors, code and constants (the pages that
    // lie wholly below __yx_text_end) are read-only: a stack that runs down
    // so far with frames larger than the guard stops there at the latest.
    uint32_t text_pages = (uint32_t)__yx_text_end / kPage;
    if (text_pages > pages) text_pages = 0;
    uint32_t* d = __yx_mmu_fine;
    for (uint32_t v = kTinyFullAccess; d < __yx_mmu_fine + pages; d += 4, v += 4 * kPage) {
        d[0] = v;
        d[1] = v + kPage;
        d[2] = v + 2 * kPage;
        d[3] = v + 3 * kPage;
    }
    for (uint32_t p = 0; p < text_pages; ++p) __yx_mmu_fine[p] = p * kPage | kTinyReadOnly;
}

}  // namespace

void yxarm_mmu_init(void) {
    build_tables();
    uint32_t control;
    asm volatile("mcr p15, 0, %0, c2, c0, 0" : : "r"(__yx_mmu_l1));
    asm volatile("mcr p15, 0, %0, c3, c0, 0" : : "r"(kDomain0Client));
    asm volatile("mcr p15, 0, %0, c8, c7, 0" : : "r"(0));
    asm volatile("mrc p15, 0, %0, c1, c0, 0" : "=r"(control));
    control = (control | kControlMmu | kControlS) & ~kControlR;
    asm volatile("mcr p15, 0, %0, c1, c0, 0" : : "r"(control) : "memory");
}

void yxarm_guard_arm(const void* bottom, int slot) {
    s_slot = bottom ? slot : -1;
    if ((const char*)bottom == s_bottom) return;
    if (s_lo) set_window(s_lo, kTinyFullAccess);
    s_bottom = (const char*)bottom;
    s_lo = 0;
    uint32_t end = ((uint32_t)bottom - 1) / kPage + 1;
    // A block outside the heap's tables keeps only the stack pointer checks.
    if (!bottom || end < s_fine_first + kWindowPages || end > s_fine_end) return;
    s_lo = end - kWindowPages;
    set_window(s_lo, kTinyReadOnly);
}

void yxarm_guard_disarm(void) { yxarm_guard_arm(nullptr, -1); }

const char* yxarm_guard_bottom(void) { return s_bottom; }

int yxarm_guard_slot(void) { return s_slot; }

bool yxarm_guard_covers(uint32_t addr) {
    uint32_t page = addr / kPage;
    return s_lo && page >= s_lo && page < s_lo + kWindowPages;
}

bool yxarm_in_ram(uint32_t addr, uint32_t size) {
    uint32_t end = (uint32_t)__yx_ram_end;
    return addr < end && size <= end - addr;
}

volatile uint8_t* yxarm_ram_window(uint32_t addr) { return (volatile uint8_t*)(kRamWindow + addr); }
