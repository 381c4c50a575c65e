// The host card slot: the thirteen port routines drive the flash emulation
// of an image file exactly as the workbench build does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "host_card.h"
#include "scratch_file.h"
#include "test_machine.h"
#include "yxsmc.h"
#include "yxstdio/media_internal.h"

namespace {

std::string make_image(ubyte maker, ubyte device, size_t pages, size_t stride) {
    std::string name = yxtest::scratch_dir() + "/yx_host_card_XXXXXX";
    const int fd = mkstemp(name.data());
    std::vector<ubyte> bytes(1024 + pages * stride, 0xFF);
    std::fill(bytes.begin(), bytes.begin() + 1024, 0);
    bytes[0] = maker;
    bytes[1] = device;
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    close(fd);
    return name;
}

class HostCard : public ::testing::Test {
protected:
    void SetUp() override {
        yxtest_boot_library();
        yxhost_card_fn routines[YXHOST_CARD_ROUTINES];
        yxhost_card_routines(routines);
        SM_PORT_FN table[SM_PORT_HOOK_COUNT];
        for (int i = 0; i < SM_PORT_HOOK_COUNT; i++) table[i] = reinterpret_cast<SM_PORT_FN>(routines[i]);
        sm_PortHooksSet(table);
        smbBufPoolInit();
        sm_IOInitDefaultValue();
        sm_LPTInitDefaultValue();
    }
    void TearDown() override {
        sm_LPTInitDefaultValue();
        yxhost_card_eject();
    }
};

TEST_F(HostCard, FormatWriteAndReadThroughThePortRoutines) {
    struct Case {
        ubyte device;
        size_t pages, stride;
    };
    for (const Case c : {Case{0x6E, 256 * 16, 264}, Case{0x73, 1024 * 32, 528}}) {
        SetUp();
        const std::string path = make_image(0xEC, c.device, c.pages, c.stride);
        ASSERT_EQ(yxhost_card_insert(path.c_str()), 0);
        EXPECT_EQ(yxhost_card_present(), 1);
        udword bad = 0;
        ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, &bad), SM_OK);
        udword changed = 0;
        ASSERT_EQ(smlGetNewSpecifiedBlock(0, 7, &changed), SM_OK);
        std::vector<ubyte> d(1024);
        for (size_t i = 0; i < d.size(); i++) d[i] = (ubyte)(i * 7 + 3);
        ASSERT_EQ(smlWriteBlock(0, 7, 512, d.data(), d.size()), SM_OK);
        ASSERT_EQ(smlWriteBlock(0, 7, 0, d.data(), 512), SM_OK);
        const udword pb = YxGetPbaFromLba(7);
        yxhost_card_eject();
        EXPECT_EQ(yxhost_card_present(), 0);

        // Reinserted, the card still holds the block where the table build finds it.
        ASSERT_EQ(yxhost_card_insert(path.c_str()), 0);
        sm_IOInitDefaultValue();
        sm_LPTInitDefaultValue();
        std::vector<ubyte> back(1024);
        ASSERT_EQ(smlReadBlock(0, 7, 512, back.data(), back.size()), SM_OK);
        EXPECT_EQ(back, d);
        EXPECT_EQ(YxGetPbaFromLba(7), pb);
        yxhost_card_eject();
        unlink(path.c_str());
    }
}

TEST_F(HostCard, MissingImageAndEmptySlot) {
    EXPECT_EQ(yxhost_card_insert("/nonexistent/card.smc"), -1);
    EXPECT_EQ(yxhost_card_present(), 0);
    ubyte id[2];
    EXPECT_EQ(smpFlashReadID(0, id, 2), ERR_CARD_NOT_DETECTED);  // an empty slot reads 0xFF
}

}  // namespace
