// The heap: block arithmetic, splitting, merging, auto-free blocks, the
// partition and the string helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "test_machine.h"
#include "yxmem.h"

namespace {

const unsigned H = GMSTRUCTSIZE();
const unsigned A = GM_ALIGN;

// The mask rounds down to a multiple of A, which works only while A is a power of two; adding A -
// 1 first turns that into rounding up. The header is counted before rounding, so this is the full
// cost of a block of n data bytes.
unsigned block_for(unsigned n) { return (n + H + A - 1) & ~(A - 1); }

// A private heap of exactly `size` bytes on an aligned buffer.
class Heap : public ::testing::Test {
protected:
    alignas(16) unsigned char mem[64 * 1024];
    unsigned size = sizeof mem;
    void SetUp() override {
        yxtest_boot_library();
        init(size);
    }
    // Rebuilds the heap over the first n bytes of mem and forgets blocks handed out before. size
    // has to follow n, because check_cover() and the free-space expectations compare against it.
    void init(unsigned n) {
        size = n;
        GM_HEAP_DEF def{mem, mem + n};
        gm_heap_init(&def);
    }
    int blocks() {
        int n = 0;
        for (GMHEAPALLOCLIST* b = _gm_man_list; b; b = b->next) ++n;
        return n;
    }
    // Every byte is covered by exactly one block, in address order, and no
    // two free blocks are neighbours.
    void check_cover() {
        unsigned long addr = (unsigned long)mem;
        GMHEAPALLOCLIST* prev = nullptr;
        unsigned total = 0;
        for (GMHEAPALLOCLIST* b = _gm_man_list; b; b = b->next) {
            // The expected address is the sum of the sizes so far, so a wrong size in one block
            // shows up at the next one.
            ASSERT_EQ((unsigned long)b, addr);
            ASSERT_EQ(b->prev, prev);
            if (prev) {
                ASSERT_FALSE(prev->state == GM_ST_FREE && b->state == GM_ST_FREE);
            }
            addr += b->size;
            total += b->size;
            prev = b;
        }
        // The last block has no successor to expose a wrong size; the total does that. A failed
        // ASSERT here returns from this helper only, and the calling test runs on.
        ASSERT_EQ(total, size);
    }
};

TEST_F(Heap, FreshHeapIsOneFreeBlock) {
    // Free space counts the free block's header too, hence size and not size - H.
    EXPECT_EQ(gm_availablesize(), size);
    EXPECT_EQ(blocks(), 1);
}

TEST_F(Heap, SmallAllocationCostsHeaderAndAlignedPayload) {
    ASSERT_NE(gm_malloc(1), nullptr);
    EXPECT_EQ(gm_availablesize(), size - block_for(1));
    if (sizeof(void*) == 4) {
        EXPECT_EQ(block_for(1), 20u);
    }
}

TEST_F(Heap, RestOfAHeaderOrLessIsHandedOutWhole) {
    struct Case {
        unsigned rest;
        int blocks_after;
    };
    for (Case c : {Case{H, 1}, Case{H + A, 2}}) {
        init(4096);
        // The new block takes 4096 - c.rest bytes with its header. A rest of H could hold a header
        // and no data, so it stays with the block; H + A leaves room for A data bytes and is split
        // off.
        unsigned request = 4096 - H - c.rest;
        ASSERT_NE(gm_malloc(request), nullptr) << c.rest;
        EXPECT_EQ(blocks(), c.blocks_after) << c.rest;
        check_cover();
    }
}

TEST_F(Heap, FreeingMiddleOfFreeNeighboursLeavesOneBlock) {
    void* a = gm_malloc(100);
    void* b = gm_malloc(100);
    void* c = gm_malloc(100);
    void* d = gm_malloc(100);  // keeps c's successor allocated
    ASSERT_TRUE(a && b && c && d);
    gm_free(a);
    gm_free(c);
    // Five blocks here: a (free), b, c (free), d and the free tail. Freeing b joins the first
    // three into one, which leaves three.
    int before = blocks();
    gm_free(b);
    EXPECT_EQ(blocks(), before - 2);
    check_cover();
    gm_free(d);
    EXPECT_EQ(blocks(), 1);
    EXPECT_EQ(gm_availablesize(), size);
}

TEST_F(Heap, DoubleAndForeignFreesChangeNothing) {
    void* a = gm_malloc(64);
    void* b = gm_malloc(64);
    gm_free(a);
    unsigned avail = gm_availablesize();
    gm_free(a);
    EXPECT_EQ(gm_availablesize(), avail);
    int local[16] = {};
    gm_free(&local[8]);  // no block of this heap
    gm_free(nullptr);
    // Pointers near address 0 and inside a block: no header is computed
    // from them (that would wrap below address 0 and read anywhere).
    gm_free(reinterpret_cast<void*>(0x10));
    gm_free(reinterpret_cast<void*>(0x1));
    // b is still allocated, so this must not disturb it: the list is checked below and b is then
    // freed normally.
    gm_free(static_cast<char*>(b) + 8);
    gm_sub_free(reinterpret_cast<void*>(0x10));
    EXPECT_EQ(gm_availablesize(), avail);
    check_cover();
    gm_free(b);
}

TEST_F(Heap, ZeroSizesAndOverflow) {
    EXPECT_EQ(gm_malloc(0), nullptr);
    EXPECT_EQ(gm_zi_malloc(0), nullptr);
    EXPECT_EQ(gm_calloc(5, 0), nullptr);
    EXPECT_EQ(gm_malloc_ex(0, 0, 0), nullptr);
    // Adding the header and the rounding to this size wraps in 32 bits to a tiny block, so it has
    // to be refused rather than rounded.
    EXPECT_EQ(gm_malloc(0xFFFFFFFFu), nullptr);
    // count * size overflows 32 bits: no short block.
    EXPECT_EQ(gm_calloc(0x10000, 0x10001), nullptr);
    EXPECT_EQ(gm_calloc(-1, 16), nullptr);
    EXPECT_EQ(gm_availablesize(), size);
    // A zero count still gets a block without data bytes.
    EXPECT_NE(gm_calloc(0, 8), nullptr);
    EXPECT_EQ(gm_availablesize(), size - block_for(0));
}

TEST_F(Heap, ZeroFillAndMemsetFlags) {
    // Without this the bytes could be zero already and the zero-fill checks would prove nothing.
    // It comes before init(), which then writes a fresh list over the buffer.
    std::memset(mem + 64, 0x5A, 4096);  // dirty the area the blocks come from
    init(size);
    unsigned char* z = (unsigned char*)gm_zi_malloc(300);
    unsigned char* c = (unsigned char*)gm_calloc(10, 30);
    ASSERT_TRUE(z && c);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(z[i] | c[i], 0) << i;
    unsigned char* x = (unsigned char*)gm_malloc_ex(10, MALLOC_EX_AUTOFREE | MALLOC_EX_MEMSET, 0xAA);
    ASSERT_NE(x, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(x[i], 0xAA);
}

TEST_F(Heap, FreeExReleasesOnlyAutoFreeBlocks) {
    void* keep1 = gm_malloc(50);
    void* auto1 = gm_malloc_ex(50, MALLOC_EX_AUTOFREE, 0);
    void* auto2 = gm_malloc_ex(70, MALLOC_EX_AUTOFREE, 0);
    void* keep2 = gm_malloc(50);
    ASSERT_TRUE(keep1 && auto1 && auto2 && keep2);
    unsigned avail = gm_availablesize();
    gm_free_ex();
    // Each released block gives back its header and padding as well. auto1 and auto2 are
    // neighbours, so check_cover() also requires them to have been merged.
    EXPECT_EQ(gm_availablesize(), avail + block_for(50) + block_for(70));
    check_cover();
    gm_free(keep1);
    gm_free(keep2);
    EXPECT_EQ(blocks(), 1);
}

TEST_F(Heap, PartitionErrorsAndLifecycle) {
    YXMEMFUNC sub{};
    int e = -1;
    // The error codes seen in this test: 1 for a size that is too small, 2 for no function table,
    // 5 when the main heap cannot supply the block, 4 when a partition already exists, 0 for
    // success.
    EXPECT_EQ(gm_make_mem_part(&sub, 39, &e), nullptr);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(gm_make_mem_part(nullptr, 100, &e), nullptr);
    EXPECT_EQ(e, 2);
    EXPECT_EQ(gm_make_mem_part(&sub, 1u << 30, &e), nullptr);
    EXPECT_EQ(e, 5);
    void* part = gm_make_mem_part(&sub, 4000, &e);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(e, 0);
    // The partition is one block of the main heap, and its own list starts at that block's first
    // data byte.
    EXPECT_EQ((void*)_gm_sub_list, part);
    EXPECT_EQ(sub.malloc, gm_sub_malloc);
    EXPECT_EQ(sub.make_mem_partition, gm_sub_null_func);
    EXPECT_EQ(gm_make_mem_part(&sub, 100, &e), nullptr);
    EXPECT_EQ(e, 4);
    EXPECT_EQ(sub.make_mem_partition(&sub, 100, &e), nullptr);

    EXPECT_EQ(sub.availablemem(), 4000u);
    void* p = sub.malloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_GE((char*)p, (char*)part);
    EXPECT_LT((char*)p, (char*)part + 4000);
    EXPECT_EQ(sub.availablemem(), 4000u - block_for(100));
    gm_free(p);  // a partition block is not the main heap's
    EXPECT_EQ(sub.availablemem(), 4000u - block_for(100));
    sub.free_ex();  // empties the partition but keeps it
    EXPECT_GE(sub.availablemem(), 4000u);
    EXPECT_NE(_gm_sub_list, nullptr);

    // Freeing the partition's block through the main heap also clears _gm_sub_list. Calls through
    // the old table then yield nullptr and 0, and a new partition can be made instead of failing
    // with error 4.
    gm_free(part);
    EXPECT_EQ(_gm_sub_list, nullptr);
    EXPECT_EQ(sub.malloc(10), nullptr);
    EXPECT_EQ(sub.availablemem(), 0u);
    EXPECT_NE(gm_make_mem_part(&sub, 4000, &e), nullptr);
    EXPECT_EQ(e, 0);
}

TEST(HeapNoMain, PartitionWithoutMainHeap) {
    yxtest_boot_library();
    // The list head is global, so it is put back at the end for whatever runs next.
    GMHEAPALLOCLIST* saved = _gm_man_list;
    _gm_man_list = nullptr;
    YXMEMFUNC sub{};
    int e = -1;
    EXPECT_EQ(gm_make_mem_part(&sub, 100, &e), nullptr);
    EXPECT_EQ(e, 3);
    _gm_man_list = saved;
}

// Every live block keeps its bytes and its state, and the list covers the
// heap, after every step: a step that breaks a header or a neighbour's
// bytes is caught at the step that did it. Auto-free blocks are released
// now and then, so frees of both kinds meet neighbours of both kinds.
TEST_F(Heap, RandomWorkloadKeepsTheListWhole) {
    struct Live {
        unsigned char* p;
        unsigned n;
        bool autofree;
        unsigned char fill;
    };
    std::vector<Live> live;
    unsigned seed = 12345;
    // A fixed seed makes every run repeat the same steps. The low 8 bits are dropped because they
    // repeat with short periods in this kind of generator; the result is 0 to 65535.
    auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    auto header = [](const Live& l) { return reinterpret_cast<GMHEAPALLOCLIST*>(l.p - H); };
    for (int i = 0; i < 3000; ++i) {
        // Allocates about twice as often as it frees, so the heap fills up; a nullptr from a full
        // heap is accepted and simply not recorded.
        if (live.empty() || next() % 3) {
            unsigned n = 1 + next() % 700;
            bool autofree = next() & 1;
            auto* p = static_cast<unsigned char*>(gm_malloc_ex(n, autofree ? MALLOC_EX_AUTOFREE : 0, 0));
            if (p) {
                live.push_back({p, n, autofree, static_cast<unsigned char>(i)});
                std::memset(p, live.back().fill, n);
            }
        } else {
            size_t k = next() % live.size();
            gm_free(live[k].p);
            live.erase(live.begin() + k);
        }
        if (i % 500 == 499) {
            gm_free_ex();
            // gm_free_ex() has just released these blocks, so they must leave the model before the
            // loop below reads their headers and bytes.
            std::erase_if(live, [](const Live& l) { return l.autofree; });
        }
        check_cover();
        // A fatal failure inside check_cover() does not stop this loop by itself.
        if (HasFatalFailure()) FAIL() << "at step " << i;
        for (const Live& l : live) {
            ASSERT_EQ(header(l)->state, l.autofree ? GM_ST_D_ALLOCATED : GM_ST_S_ALLOCATED) << "at step " << i;
            // Not an exact match: rounding, or a rest too small to split off, can make the block
            // larger than asked.
            ASSERT_GE(header(l)->size, l.n + H) << "at step " << i;
            ASSERT_EQ(std::count(l.p, l.p + l.n, l.fill), l.n) << "at step " << i;
        }
    }
    for (const Live& l : live) gm_free(l.p);
    gm_free_ex();
    check_cover();
    EXPECT_EQ(blocks(), 1);
}

TEST(StringHelpers, CompareAndCase) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    // When the first string ends early the result is -99; when the second does, it is the first
    // string's next byte, unsigned: 0xA1 is 161, not a negative char.
    for (Case c : {Case{"abc", "abd", -1}, Case{"ab", "abc", -99}, Case{"abc", "abc", 0},
                   Case{"b", "a", 1}, Case{"", "", 0}, Case{"\xB0\xA1", "\xB0", 0xA1}}) {
        EXPECT_EQ(gm_compare((const unsigned char*)c.a, (const unsigned char*)c.b), c.result) << c.a;
    }
    unsigned char s[] = "abc";
    gm_uppercase(s, 2);
    EXPECT_STREQ((char*)s, "ABc");
    unsigned char k[] = "A\xB0\xA1Z";  // Korean bytes stay
    // The limit of 10 exceeds the string, so the conversion has to stop at the terminator.
    gm_lowercase(k, 10);
    EXPECT_STREQ((char*)k, "a\xB0\xA1z");
    unsigned char buf[32];
    EXPECT_EQ(gm_sprintf(buf, (const unsigned char*)"%d-%s", 42, "x"), 4);
    EXPECT_STREQ((char*)buf, "42-x");
    gm_memset(buf, 7, 3);
    EXPECT_EQ(buf[0] + buf[1] + buf[2], 21);
}

}  // namespace
