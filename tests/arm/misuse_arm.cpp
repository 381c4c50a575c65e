// The misuse table on the processor, over a 4 MB card image in memory.
#include <stdio.h>
#include <string.h>

#include "api_misuse.h"
#include "harness.h"
#include "card_slot.h"
#include "yxstdio.h"

namespace {

// 8192 units of 528 bytes after a 1024-byte header: 4,326,400 bytes in all.
const unsigned kImage = 1024 + 512u * 16u * 528u;  // DI_4M
unsigned char g_card[kImage];

// Called back with each outcome; the CHECK text is the same for every row, so the lines printed
// before it tell which call failed.
void check_outcome(const MisuseOutcome& o, void*) {
    if (o.got != o.want) printf("  %s: gave %ld, not %ld\n", o.name, o.got, o.want);
    if (o.left_behind) printf("  %s: %s\n", o.name, o.left_behind);
    CHECK(o.got == o.want && !o.left_behind);
}

}  // namespace

ARM_TEST(bad_calls_give_their_error_and_leave_nothing_behind) {
    memset(g_card, 0, 1024);
    g_card[0] = 0xEC;
    g_card[1] = 0xE3;
    // Erased flash reads as 0xFF, so the card starts out blank and is formatted before the table
    // runs.
    memset(g_card + 1024, 0xFF, kImage - 1024);
    CHECK_EQ(yxhost_card_insert_memory(g_card, kImage), 0);
    CHECK_EQ(YxFatInit(), SM_OK);
    udword bad = 0;
    CHECK_EQ(YxFormat("yx:", FORMAT_NORMAL, &bad), SM_OK);
    // A count above zero is required because an empty table would never reach check_outcome and so
    // would pass unnoticed.
    CHECK(api_misuse_run(check_outcome, NULL) > 0);
    yxhost_card_eject();
}
