// The host IIS service on its own: what a transfer plays for a given source
// and count, and what it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "host_sound.h"
#include "test_machine.h"
#include "yxfw_sound.h"

namespace {

std::vector<short> g_played;
// The units arrive interleaved, so frames * channels of them are kept and g_played counts units,
// not frames. Two stereo frames add four entries.
void record(const short* units, size_t frames, int channels, int, void*) {
    g_played.insert(g_played.end(), units, units + frames * channels);
}

// Machine time passes one firmware call at a time on the host side.
void let_time_pass_ms(int ms) {
    // The loop takes each call as one microsecond of machine time: 20 ms are 20000 calls.
    for (int i = 0; i < ms * 1000; ++i) yxhost_irq_point();
}

// Fields that a command does not use stay zero. The service's result is passed on, which for
// IIS_CMD_ENV_SET is the rate in force, or 0 for a refusal.
int iis(int cmd, void* addr = nullptr, int bytes = 0, int rate = 0, int stereo = 0) {
    tag_iis_info info = {};
    info.cmd = cmd;
    info.mem_addr = addr;
    info.src_bytes = bytes;
    info.sr_rate = rate;
    info.stereo = stereo;
    return swi_iis_operate(&info);
}

short g_elsewhere[YXFW_SNDBUF_UNITS];

TEST(IisService, TransferPlaysOnlyWhatLiesInsideAMixBuffer) {
    struct Case {
        const char* name;
        int rate;      // environment, 0 for none
        int stereo;
        int buffer;    // -1: an address outside the mix buffers
        int offset;    // units into the buffer
        int bytes;
        bool reload;
        // A stereo count of 10 bytes is 5 units, of which 4 make whole frames. The reload case has
        // 100 units a round, and 20 ms hold four full rounds.
        size_t units;  // played in 20 ms; with reload, at least
    } cases[] = {
        {"whole buffer", 44100, 0, 0, 0, 384, false, 192},
        {"part of it", 44100, 0, 1, 0, 80, false, 40},
        {"count past the end is cut", 44100, 0, 0, 100, 1000, false, 92},
        {"stereo takes whole frames", 44100, 1, 0, 0, 10, false, 4},
        {"outside the buffers", 44100, 0, -1, 0, 384, false, 0},
        {"no count", 44100, 0, 0, 0, 0, false, 0},
        {"negative count", 44100, 0, 0, 0, -8, false, 0},
        {"no environment", 0, 0, 0, 0, 384, false, 0},
        {"reload repeats the registers", 22050, 0, 0, 0, 200, true, 400},  // 4.5 ms each
    };
    for (const Case& c : cases) {
        yxtest_boot_library();
        g_played.clear();
        yxhost_sound_set_sink(record, nullptr);
        short* bufs[2] = {};
        swi_set_sndbuffer(bufs, YXFW_SNDBUF_UNITS);
        // Every unit differs from its neighbours and none is zero, so a transfer from the wrong
        // offset shows up in the comparison below.
        for (int i = 0; i < YXFW_SNDBUF_UNITS; ++i) bufs[0][i] = bufs[1][i] = (short)(i + 1);
        if (c.rate) {
            EXPECT_EQ(iis(IIS_CMD_ENV_SET, nullptr, 0, c.rate, c.stereo), c.rate) << c.name;
        }
        short* src = c.buffer < 0 ? g_elsewhere : bufs[c.buffer] + c.offset;
        iis(IIS_CMD_SRC_SET | IIS_CMD_SRC_COUNT | (c.reload ? IIS_CMD_RELOAD_ON : 0), src, c.bytes);
        iis(IIS_CMD_PLAY_SET);
        let_time_pass_ms(20);
        iis(IIS_CMD_STOP_SET);
        // The sink comes off before the ASSERT lines, because a failing one leaves the test at
        // once.
        yxhost_sound_set_sink(nullptr, nullptr);
        if (c.reload) {
            ASSERT_GE(g_played.size(), c.units) << c.name;
        } else {
            ASSERT_EQ(g_played.size(), c.units) << c.name;
        }
        // With reload the source starts over after c.bytes / 2 units. Otherwise the period is the
        // whole transfer, and where that is 0 nothing was played, so the modulus is never taken.
        size_t period = c.reload ? (size_t)c.bytes / 2 : c.units;
        for (size_t i = 0; i < g_played.size(); ++i)
            ASSERT_EQ(g_played[i], src[i % period]) << c.name << " unit " << i;
        EXPECT_EQ(yxhost_sound_playing(), 0) << c.name;
    }
}

TEST(IisService, UnusableRateIsRefused) {
    yxtest_boot_library();
    for (int rate : {0, -1, 1000000}) EXPECT_EQ(iis(IIS_CMD_ENV_SET, nullptr, 0, rate), 0) << rate;
    EXPECT_EQ(yxhost_sound_rate(), 0);
}

}  // namespace
