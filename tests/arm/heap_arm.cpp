// The heap on the processor, where its header is 16 bytes and blocks are
// 4-byte aligned, exactly as on the console.
#include <string.h>

#include "harness.h"
#include "yxmem.h"

namespace {

alignas(4) unsigned char g_mem[8192];

void fresh(unsigned size) {
    GM_HEAP_DEF def{g_mem, g_mem + size};
    gm_heap_init(&def);
}

}  // namespace

// The tests use a private heap; the console heap is restored at the end.
ARM_TEST(header_is_sixteen_bytes) {
    CHECK_EQ(GMSTRUCTSIZE(), 16);
    CHECK_EQ(GM_ALIGN, 4);
}

ARM_TEST(malloc_one_costs_twenty) {
    GMHEAPALLOCLIST* saved = _gm_man_list;
    fresh(4096);
    CHECK_EQ(gm_availablesize(), 4096);
    CHECK(gm_malloc(1) != nullptr);
    CHECK_EQ(gm_availablesize(), 4096 - 20);
    _gm_man_list = saved;
}

ARM_TEST(rest_of_sixteen_is_not_split) {
    GMHEAPALLOCLIST* saved = _gm_man_list;
    fresh(4096);
    CHECK(gm_malloc(4096 - 16 - 16) != nullptr);  // leaves exactly 16
    CHECK(_gm_man_list->next == nullptr);
    fresh(4096);
    CHECK(gm_malloc(4096 - 16 - 20) != nullptr);  // leaves 20: split
    CHECK(_gm_man_list->next != nullptr);
    _gm_man_list = saved;
}

ARM_TEST(partition_and_auto_free) {
    YXMEMFUNC sub;
    int e = -1;
    CHECK(gm_make_mem_part(&sub, 39, &e) == nullptr);
    CHECK_EQ(e, 1);
    void* part = gm_make_mem_part(&sub, 1000, &e);
    CHECK(part != nullptr);
    CHECK_EQ(e, 0);
    CHECK_EQ(sub.availablemem(), 1000);
    unsigned char* x = (unsigned char*)gm_malloc_ex(10, MALLOC_EX_AUTOFREE | MALLOC_EX_MEMSET, 0xAA);
    CHECK(x != nullptr && x[0] == 0xAA && x[9] == 0xAA);
    unsigned before = gm_availablesize();
    gm_free_ex();
    CHECK_EQ(gm_availablesize(), before + 28);
    gm_free(part);
    CHECK(_gm_sub_list == nullptr);
}

ARM_TEST(string_helpers) {
    CHECK_EQ(gm_compare((const unsigned char*)"abc", (const unsigned char*)"abd"), -1);
    CHECK_EQ(gm_compare((const unsigned char*)"ab", (const unsigned char*)"abc"), -99);
    unsigned char s[] = "abc";
    gm_uppercase(s, 2);
    CHECK(strcmp((char*)s, "ABc") == 0);
}
