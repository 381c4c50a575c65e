// Keys with change detection, the timer start-up, the USB line check and
// the user-information descrambler.
#include <gtest/gtest.h>

#include <cstring>

#include "test_machine.h"
#include "yxconfig.h"
#include "yxos.h"
#include "yxstdlib.h"

// Exercises key reading, the tick count, the USB line check and the descrambler. Plain calls are
// tested directly; tests that need time to pass hand a main function to yxtest_boot and advance
// the machine with yxhost_run_ticks. Results leave that function through static variables, because
// a lambda without captures cannot reach the test's locals.
extern "C" int _yxKEYPOLLING;

namespace {

TEST(Keys, ChangedBitsFollowEachRead) {
    yxtest_boot_library();
    yxhost_keys_set(YXC_VK_LEFT | YXC_VK_F1);
    EXPECT_EQ(YxKeyGet(), YXC_VK_LEFT | YXC_VK_F1);
    EXPECT_EQ(YxKeyChanged(), YXC_VK_LEFT | YXC_VK_F1);
    EXPECT_EQ(YxKeyGet(), YXC_VK_LEFT | YXC_VK_F1);
    EXPECT_EQ(YxKeyChanged(), 0);
    yxhost_keys_set(YXC_VK_LEFT | YXC_VK_F1 | YXC_VK_START);
    int now = 0;
    // LEFT and F1 were already held at the last read, so only START counts as changed, while now
    // receives all three.
    EXPECT_EQ(YxKeyGetEx(&now), YXC_VK_START);
    EXPECT_EQ(now, YXC_VK_LEFT | YXC_VK_F1 | YXC_VK_START);
    // Init forgets the last read as well as the changed bits, so keys still held down count as
    // changed again at the next read.
    YxKeyInit();
    EXPECT_EQ(YxKeyChanged(), 0);
    EXPECT_EQ(YxKeyGet(), now);
    EXPECT_EQ(YxKeyChanged(), now);
}

TEST(Keys, PollingCountBelowOneBecomesOne) {
    for (int v : {0, -5, 1, 7}) {
        YxKeyPollingTimeSet(v);
        EXPECT_EQ(_yxKEYPOLLING, v < 1 ? 1 : v) << v;
    }
}

TEST(Keys, AliasesAndBits) {
    EXPECT_EQ(YXC_VK_FA, 0x40);
    EXPECT_EQ(YXC_VK_FB, 0x20);
    EXPECT_EQ(YXC_VK_FL, 0x10);
    EXPECT_EQ(YXC_VK_FR, 0x80);
    EXPECT_EQ(YXC_VK_SELECT, 0x200);
}

TEST(StartUp, MillisecondCountAndTwoMillisecondTick) {
    static unsigned ms_at_start, ms_after;
    static uint32_t ticks_after;
    yxtest_boot([](void*) {
        ms_at_start = YxTickCountGet();
        YxThreadSleep(50);
        ms_after = YxTickCountGet();
        ticks_after = yxhost_ticks();
    });
    ASSERT_EQ(yxhost_run_ticks(100), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(ms_at_start, 0u);
    EXPECT_EQ(ticks_after, 50u);
    // A sleep of 50 ticks at 2 ms each advances the count by 100.
    EXPECT_EQ(ms_after, 100u);
    EXPECT_EQ(yxnet_cticks, 100u);
}

TEST(Usb, NoHostMeansResetAndZero) {
    static int result = -1;
    static unsigned waited = 0;
    yxtest_boot([](void*) {
        unsigned t = YxTickCountGet();
        result = YxUSBLineCheck();
        waited = YxTickCountGet() - t;
    });
    unsigned resets_before = yxhost_usb_resets();
    ASSERT_EQ(yxhost_run_ticks(100), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(result, 0);
    EXPECT_GE(waited, 30u);
    EXPECT_EQ(yxhost_usb_resets(), resets_before + 1);
}

TEST(Usb, FramesMeanAHost) {
    static int result = -1;
    yxtest_boot([](void*) { result = YxUSBLineCheck(); });
    // Moves the USB frame count on by one per tick, as frames from a connected host would.
    yxhost_set_tick_hook([](uint32_t, void*) { yxhost_usb_sof_advance(1); }, nullptr);
    ASSERT_EQ(yxhost_run_ticks(100), YXHOST_RUN_MAIN_RETURNED);
    // Takes the hook out again so that it does not outlive this test.
    yxhost_set_tick_hook(nullptr, nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(yxhost_usb_resets(), 0u);
}

TEST(UserInfo, DescrambleTwiceRestoresAndUsesTheConfiguredKey) {
    unsigned char id[16], pwd[16], id0[16], pwd0[16];
    for (int i = 0; i < 16; ++i) id[i] = (unsigned char)('a' + i), pwd[i] = (unsigned char)(200 - i);
    std::memcpy(id0, id, 16);
    std::memcpy(pwd0, pwd, 16);
    __decode_user_info(id, pwd);
    const unsigned char key[8] = YXCFG_USER_INFO_KEY;
    for (int i = 0; i < 16; ++i) {
        // The 8-byte key repeats, so byte 9 is combined with key[1]. XOR with the same key cancels
        // itself, which is why a second call restores both buffers.
        EXPECT_EQ(id[i], id0[i] ^ key[i % 8]);
        EXPECT_EQ(pwd[i], pwd0[i] ^ key[i % 8]);
    }
    __decode_user_info(id, pwd);
    EXPECT_EQ(std::memcmp(id, id0, 16), 0);
    EXPECT_EQ(std::memcmp(pwd, pwd0, 16), 0);
}

}  // namespace
