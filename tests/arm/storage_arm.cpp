// The storage stack on the processor over a 4 MB card image in memory:
// format, files across clusters, directories, the volume's numbers.
#include <string.h>

#include "harness.h"
#include "card_slot.h"
#include "yxstdio.h"

namespace {

// DI_4M: 512 blocks of 16 pages of 512 + 16 bytes behind a 1024-byte header.
const unsigned kImage = 1024 + 512u * 16u * 528u;
unsigned char g_card[kImage];

void blank_card() {
    memset(g_card, 0, 1024);
    g_card[0] = 0xEC;  // maker
    g_card[1] = 0xE3;  // 4 MB, 3.3 V
    memset(g_card + 1024, 0xFF, kImage - 1024);
}

unsigned char g_data[5000];
unsigned char g_back[5000];

}  // namespace

ARM_TEST(format_write_read_remove) {
    blank_card();
    CHECK_EQ(yxhost_card_insert_memory(g_card, kImage), 0);
    CHECK_EQ(YxFatInit(), SM_OK);
    udword bad = 99;
    CHECK_EQ(YxFormat("yx:", FORMAT_NORMAL, &bad), SM_OK);
    CHECK_EQ(bad, 0);

    for (unsigned i = 0; i < sizeof g_data; ++i) g_data[i] = (unsigned char)(i * 7 + 3);
    CHECK_EQ(YxDirCreate("yx:\\save", 0), SM_OK);
    F_HANDLE h;
    CHECK_EQ(YxFileCreate("yx:\\save\\score.dat", ALWAYS_CREATE, &h), SM_OK);
    CHECK_EQ(YxFileWrite(h, g_data, sizeof g_data), SM_OK);
    CHECK_EQ(YxFileClose(h), SM_OK);

    udword size = 0;
    CHECK_EQ(YxFileGetSize("yx:\\save\\score.dat", &size), SM_OK);
    CHECK_EQ(size, sizeof g_data);
    CHECK_EQ(YxFileOpen("yx:\\save\\score.dat", OPEN_R, &h), SM_OK);
    udword got = 0;
    CHECK_EQ(YxFileRead(h, g_back, sizeof g_back, &got), SM_OK);
    CHECK_EQ(got, sizeof g_back);
    CHECK(memcmp(g_data, g_back, sizeof g_data) == 0);
    CHECK_EQ(YxFileClose(h), SM_OK);

    udword total = 0, used = 0, free_bytes = 0;
    CHECK_EQ(YxVolumeInfo("yx:", &total, &used, &free_bytes), SM_OK);
    CHECK(total > 3000000 && used > 0 && used + free_bytes <= total);

    CHECK_EQ(YxFileRemove("yx:\\save\\score.dat"), SM_OK);
    CHECK(YxFileOpen("yx:\\save\\score.dat", OPEN_R, &h) != SM_OK);
    yxhost_card_eject();
}
