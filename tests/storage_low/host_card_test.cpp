// The host card slot: the thirteen port routines drive the flash emulation
// of an image file exactly as the workbench build does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "card_slot.h"
#include "host_card_fw.h"
#include "yxhost.h"
#include "test_machine.h"
#include "yxsmc.h"
#include "yxstdio/media_internal.h"

namespace {

std::string make_image(ubyte maker, ubyte device, size_t pages, size_t stride) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/yx_host_card_XXXXXX";
    const int fd = mkstemp(name.data());
    std::vector<ubyte> bytes(1024 + pages * stride, 0xFF);
    std::fill(bytes.begin(), bytes.begin() + 1024, 0);
    bytes[0] = maker;
    bytes[1] = device;
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    close(fd);
    return name;
}

// Leaves the slot empty: each test inserts its own card, and TearDown ejects whatever is still
// there.
class HostCard : public ::testing::Test {
protected:
    void SetUp() override {
        yxtest_boot_library();
        yxhost_card_fn routines[YXHOST_CARD_ROUTINES];
        yxhost_card_routines(routines);
        SM_PORT_FN table[SM_PORT_HOOK_COUNT];
        // The cast changes only the pointer type. Entry i of both tables must be the same routine
        // with the signature the driver calls, as the compiler can no longer check it.
        for (int i = 0; i < SM_PORT_HOOK_COUNT; i++) table[i] = reinterpret_cast<SM_PORT_FN>(routines[i]);
        sm_PortHooksSet(table);
        smbBufPoolInit();
        sm_IOInitDefaultValue();
        sm_LPTInitDefaultValue();
    }
    void TearDown() override {
        // Drops the block table before the card goes, so the next test doesn't start with this
        // card's mapping.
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
        // The framework has already run this once. It is repeated so that the second card also
        // starts from a freshly reset driver.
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
        // Fills sectors 1 and 2 first and sector 0 afterwards, so the sectors of a block need not
        // be written in ascending order.
        ASSERT_EQ(smlWriteBlock(0, 7, 512, d.data(), d.size()), SM_OK);
        ASSERT_EQ(smlWriteBlock(0, 7, 0, d.data(), 512), SM_OK);
        const udword pb = YxGetPbaFromLba(7);
        yxhost_card_eject();
        EXPECT_EQ(yxhost_card_present(), 0);

        // Reinserted, the card still holds the block where the table build finds it.
        ASSERT_EQ(yxhost_card_insert(path.c_str()), 0);
        // Both resets are needed here: the mapping must be built again from the card, or the read
        // could succeed from the table kept in memory.
        sm_IOInitDefaultValue();
        sm_LPTInitDefaultValue();
        std::vector<ubyte> back(1024);
        ASSERT_EQ(smlReadBlock(0, 7, 512, back.data(), back.size()), SM_OK);
        EXPECT_EQ(back, d);
        // The same physical block as before the eject, so the address word was stored with the
        // data.
        EXPECT_EQ(YxGetPbaFromLba(7), pb);
        yxhost_card_eject();
        unlink(path.c_str());
    }
}

TEST_F(HostCard, MissingImageAndEmptySlot) {
    // A failed insert leaves the slot empty and usable, and the ID read after it reports that no
    // card is there.
    EXPECT_EQ(yxhost_card_insert("/nonexistent/card.smc"), -1);
    EXPECT_EQ(yxhost_card_present(), 0);
    ubyte id[2];
    EXPECT_EQ(smpFlashReadID(0, id, 2), ERR_CARD_NOT_DETECTED);  // an empty slot reads 0xFF
}

// What the runner takes for a card image: a known chip in the header, zeros
// behind it, and every page of that chip in the file.
TEST(CardImageCheck, TellsACardImageFromAForeignFile) {
    const unsigned long long dm1 = 1024 + 256ull * 16 * 264;  // DI_1M, 256-byte pages
    const unsigned long long dm16 = 1024 + 1024ull * 32 * 528;
    struct Case {
        const char* name;
        ubyte maker, device;
        size_t head_bytes;
        int nonzero_at;  // a header byte set to 1, or -1
        unsigned long long size;
        const char* says;  // nullptr: accepted
    } cases[] = {
        {"empty file", 0, 0, 0, -1, 0, "0 bytes, shorter than its 1024-byte header"},
        {"seven bytes", 0xEC, 0x6E, 7, -1, 7, "7 bytes, shorter than its 1024-byte header"},
        {"unknown maker", 0x12, 0x73, 1024, -1, dm16, "names no known chip (maker 0x12, device 0x73)"},
        {"unknown device", 0xEC, 0x01, 1024, -1, dm16, "names no known chip (maker 0xEC, device 0x01)"},
        {"header not zero", 0xEC, 0x73, 1024, 700, dm16, "header byte 700 is 0x01, not 0"},
        {"pages cut short", 0xEC, 0x73, 1024, -1, dm16 - 1, "shorter than the 17302528 bytes of its chip"},
        {"Samsung 16 MB", 0xEC, 0x73, 1024, -1, dm16, nullptr},
        {"Toshiba 1 MB", 0x98, 0x00, 1024, -1, dm1, nullptr},
        {"longer than its chip", 0x98, 0x00, 1024, -1, dm1 + 5000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ubyte> head(1024, 0);
        head[0] = c.maker;
        head[1] = c.device;
        if (c.nonzero_at >= 0) head[(size_t)c.nonzero_at] = 1;
        char why[160] = "unset";
        const int rc = yxhost_card_image_check(head.data(), c.head_bytes, c.size, why, sizeof why);
        if (!c.says) {
            EXPECT_EQ(rc, 0) << why;
            EXPECT_STREQ(why, "");
            continue;
        }
        EXPECT_EQ(rc, -1);
        EXPECT_NE(std::strstr(why, "not a card image: "), nullptr) << why;
        EXPECT_NE(std::strstr(why, c.says), nullptr) << why;
    }
}

// A card that an INSERT line cannot put back (its file went away) is an
// output of the run that is lost: the runner must not end with success.
TEST_F(HostCard, InsertThatCannotPutTheImageBackIsAFailedOutput) {
    const std::string image = make_image(0xEC, 0x6E, 256 * 16, 264);
    ASSERT_EQ(yxhost_card_use(image.c_str()), 0) << yxhost_card_refusal();
    yxhost_card_event(0);
    EXPECT_EQ(yxhost_card_present(), 0);
    std::remove(image.c_str());
    const unsigned before = yxhost_output_failures();
    yxhost_card_event(1);
    EXPECT_EQ(yxhost_card_present(), 0);
    EXPECT_EQ(yxhost_output_failures(), before + 1);
    EXPECT_NE(std::strstr(yxhost_card_refusal(), "No such file"), nullptr) << yxhost_card_refusal();
}

}  // namespace
