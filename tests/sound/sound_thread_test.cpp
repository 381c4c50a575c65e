// The sound thread really running on the deterministic clock: what the
// hardware plays, when, and the life cycle of slot 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host_sound.h"
#include "sound_fixtures.h"
#include "test_machine.h"
#include "yxos/yxos_internal.h"
#include "yxsound/yxsound_internal.h"

namespace {

// Everything the hardware played, as one stream of frames (left unit only:
// the stereo tests check left equals right as they record).
struct Recording {
    std::vector<short> left;
    bool stereo_mismatch = false;
    int channels = 0;
    int rate = 0;
    uint64_t last_end_ns = 0;
};
Recording g_rec;

void record(const short* units, size_t frames, int channels, int rate, void*) {
    g_rec.channels = channels;
    g_rec.rate = rate;
    for (size_t f = 0; f < frames; ++f) {
        g_rec.left.push_back(units[f * channels]);
        if (channels == 2 && units[f * 2 + 1] != units[f * 2]) g_rec.stereo_mismatch = true;
    }
    g_rec.last_end_ns = yxhost_now_ns();
}

YX_THREAD* sound_slot() { return &_yx_thread_list[H_THREAD_SOUND]; }

class SoundThread : public ::testing::Test {
protected:
    void boot(void (*fn)(void*)) {
        g_rec = Recording{};
        yxhost_sound_set_sink(record, nullptr);
        yxtest_boot(fn);
    }
    void TearDown() override { yxhost_sound_set_sink(nullptr, nullptr); }
};

void idle_forever() {
    for (;;) YxThreadSleep(50);
}

// --- one sample played once ----------------------------------------------

alignas(2) unsigned char g_oneshot[kOneShotBytes];
int g_init_rate = 0;
int g_play_result = -1;
uint64_t g_play_ns = 0;

void oneshot_main(void*) {
    for (int i = 0; i < kOneShotBytes; ++i) g_oneshot[i] = oneshot_byte(i);
    g_init_rate = YxPcmInit(PCM_M22, PCM_8BIT);
    g_play_ns = yxhost_now_ns();
    g_play_result = YxPcmPlay((unsigned short*)g_oneshot, kOneShotBytes, 0);
    idle_forever();
}

TEST_F(SoundThread, OneShotPlaysExactlyItsSamplesAtTheRealRateAndTheThreadLeaves) {
    boot(oneshot_main);
    ASSERT_EQ(yxhost_run_ticks(60), YXHOST_RUN_TICKS);
    EXPECT_EQ(g_init_rate, 22050);
    EXPECT_EQ(g_play_result, YXC_EPCM_OK);

    std::vector<short> expect;
    for (int i = 0; i < kOneShotBytes; ++i) expect.push_back(oneshot_unit(i));
    EXPECT_EQ(g_rec.left, expect);
    EXPECT_EQ(g_rec.channels, 1);
    EXPECT_EQ(g_rec.rate, 22050);

    // 1000 frames at 22050 Hz last 45.35 ms from the start of playback,
    // which follows the play call after a few firmware calls.
    uint64_t length_ns = 1000ull * 1000000000ull / 22050;
    EXPECT_GE(g_rec.last_end_ns, g_play_ns + length_ns);
    EXPECT_LE(g_rec.last_end_ns, g_play_ns + length_ns + 100000);

    // Ten full chunks and one of 40 frames: one interrupt per buffer played.
    EXPECT_EQ(yxhost_sound_irqs(), 11u);
    EXPECT_EQ(sound_slot()->t_state, YXOS_STAT_NO_OPER);
    EXPECT_EQ(yxhost_sound_playing(), 0);
    EXPECT_EQ(_snd_srcexist, 0);
    for (const SNDMIXER& c : _sndmixer) EXPECT_EQ(c.i_ptr, nullptr);
    EXPECT_EQ(_yx_cur_thread, &_yx_thread_list[H_THREAD_IDLE]);  // main sleeps
}

// Between interrupts the thread waits BLOCKED and the interrupted thread
// has the processor back.
int g_main_steps = 0;

void busy_main(void*) {
    for (int i = 0; i < kOneShotBytes; ++i) g_oneshot[i] = oneshot_byte(i);
    YxPcmInit(PCM_M11, PCM_8BIT);
    YxPcmPlay((unsigned short*)g_oneshot, kOneShotBytes, 0);
    for (;;) {
        ++g_main_steps;
        YxTickCountGet();
    }
}

TEST_F(SoundThread, InterruptedThreadGetsTheProcessorBackBetweenChunks) {
    g_main_steps = 0;
    boot(busy_main);
    ASSERT_EQ(yxhost_run_ticks(10), YXHOST_RUN_TICKS);
    EXPECT_EQ(sound_slot()->t_state, YXOS_STAT_BLOCKED);
    EXPECT_EQ(_yx_cur_thread, &_yx_thread_list[H_THREAD_YXMAIN]);
    EXPECT_GT(yxhost_sound_irqs(), 0u);
    int steps = g_main_steps;
    ASSERT_EQ(yxhost_run_ticks(10), YXHOST_RUN_TICKS);
    EXPECT_GT(g_main_steps, steps);
    ASSERT_EQ(yxhost_run_ticks(30), YXHOST_RUN_TICKS);
    EXPECT_EQ(g_rec.left.size(), (size_t)kOneShotBytes);
    EXPECT_EQ(sound_slot()->t_state, YXOS_STAT_NO_OPER);
}

// --- four channels, clipping at both ends ---------------------------------

struct Voice {
    int length;
    unsigned short (*sample)(int i);
    std::vector<unsigned short> data;
};

unsigned short plus_24576(int) { return 0xE000; }
unsigned short plus_16384(int) { return 0xC000; }
unsigned short lowest(int) { return 0x0000; }
unsigned short falling(int i) { return (unsigned short)(0xFFFF - i * 160); }

Voice g_voices[4] = {{300, plus_24576, {}}, {200, plus_16384, {}}, {400, lowest, {}}, {400, falling, {}}};

void four_main(void*) {
    YxPcmInit(PCM_S44, PCM_16BIT);
    for (Voice& v : g_voices) {
        v.data.clear();
        for (int i = 0; i < v.length; ++i) v.data.push_back(v.sample(i));
        YxPcmPlay(v.data.data(), 2 * v.length, 0);
    }
    idle_forever();
}

TEST_F(SoundThread, FourChannelsAreSummedAndClipped) {
    boot(four_main);
    ASSERT_EQ(yxhost_run_ticks(40), YXHOST_RUN_TICKS);

    // The first play starts the thread at once, which mixes two chunks of
    // the first voice before the other three are added.
    const int start[4] = {0, 192, 192, 192};
    int frames = 0;
    for (int v = 0; v < 4; ++v) frames = std::max(frames, start[v] + g_voices[v].length);
    std::vector<short> expect;
    int clipped_high = 0, clipped_low = 0;
    for (int f = 0; f < frames; ++f) {
        int sum = 0;
        for (int v = 0; v < 4; ++v) {
            int i = f - start[v];
            if (i >= 0 && i < g_voices[v].length) sum += (int)g_voices[v].sample(i) - 32768;
        }
        clipped_high += sum > 32767;
        clipped_low += sum < -32768;
        expect.push_back((short)std::clamp(sum, -32768, 32767));
    }
    ASSERT_GT(clipped_high, 0);
    ASSERT_GT(clipped_low, 0);
    EXPECT_EQ(g_rec.left, expect);
    EXPECT_FALSE(g_rec.stereo_mismatch);
    EXPECT_EQ(g_rec.channels, 2);
    EXPECT_EQ(g_rec.rate, 44100);
    EXPECT_EQ(sound_slot()->t_state, YXOS_STAT_NO_OPER);
}

// --- a loop across buffer boundaries, stopped, then a fresh start ---------

const int kLoop = 50;  // does not divide the 96-frame chunk
alignas(2) unsigned char g_loop[kLoop];
alignas(2) unsigned char g_tail[30];
size_t g_frames_at_stop = 0;
int g_state_after_stop = 0;

unsigned char loop_byte(int i) { return (unsigned char)(0x10 + i * 4); }

void loop_main(void*) {
    for (int i = 0; i < kLoop; ++i) g_loop[i] = loop_byte(i);
    for (unsigned char& b : g_tail) b = 0xF0;
    YxPcmInit(PCM_M11, PCM_8BIT);
    YxPcmPlay((unsigned short*)g_loop, kLoop, 1);
    YxThreadSleep(100);
    YxPcmStop();
    g_frames_at_stop = g_rec.left.size();
    g_state_after_stop = sound_slot()->t_state;
    YxThreadSleep(10);
    YxPcmPlay((unsigned short*)g_tail, sizeof g_tail, 0);
    idle_forever();
}

TEST_F(SoundThread, RepeatingSampleLoopsSeamlesslyUntilStoppedAndPlayStartsAfresh) {
    g_frames_at_stop = 0;
    boot(loop_main);
    ASSERT_EQ(yxhost_run_ticks(150), YXHOST_RUN_TICKS);

    // 200 ms at 11025 Hz: about 2205 frames, some twenty buffers.
    ASSERT_GT(g_frames_at_stop, 2000u);
    ASSERT_LT(g_frames_at_stop, 2300u);
    for (size_t f = 0; f < g_frames_at_stop; ++f)
        ASSERT_EQ(g_rec.left[f], ((int)loop_byte((int)(f % kLoop)) - 128) * 256) << "frame " << f;
    // Stopped, the thread waits for an interrupt that will not come.
    EXPECT_EQ(g_state_after_stop, YXOS_STAT_BLOCKED);

    ASSERT_EQ(g_rec.left.size(), g_frames_at_stop + sizeof g_tail);
    for (size_t f = g_frames_at_stop; f < g_rec.left.size(); ++f)
        EXPECT_EQ(g_rec.left[f], (0xF0 - 128) * 256);
    EXPECT_EQ(sound_slot()->t_state, YXOS_STAT_NO_OPER);
}

// --- a full table in a running machine ------------------------------------

alignas(2) unsigned char g_short[50];
alignas(2) unsigned char g_long[4][400];
int g_fifth_first = -1, g_fifth_later = -1, g_fifth_channel = -1;

void full_main(void*) {
    YxPcmInit(PCM_M22, PCM_8BIT);
    for (auto& s : g_long) std::fill(std::begin(s), std::end(s), 0x90);
    std::fill(std::begin(g_short), std::end(g_short), 0x70);
    YxPcmPlay((unsigned short*)g_long[0], 400, 1);
    YxPcmPlay((unsigned short*)g_short, 50, 0);
    YxPcmPlay((unsigned short*)g_long[1], 400, 1);
    YxPcmPlay((unsigned short*)g_long[2], 400, 1);
    g_fifth_first = YxPcmPlay((unsigned short*)g_long[3], 400, 1);
    YxThreadSleep(10);  // the short sample has finished
    g_fifth_later = YxPcmPlay((unsigned short*)g_long[3], 400, 1);
    int idx = -1;
    uintptr_t addr = 0;
    if (YxPcmLock((unsigned short*)g_long[3], &idx, &addr)) g_fifth_channel = idx;
    YxThreadSleep(10);
    for (auto& s : g_long) YxPcmRemove((unsigned short*)s);
    idle_forever();
}

TEST_F(SoundThread, FifthPlayIsRefusedUntilAChannelFinishes) {
    boot(full_main);
    ASSERT_EQ(yxhost_run_ticks(15), YXHOST_RUN_TICKS);
    EXPECT_EQ(g_fifth_first, YXC_EPCM_FULL);
    EXPECT_EQ(g_fifth_later, YXC_EPCM_OK);
    EXPECT_EQ(g_fifth_channel, 1);  // where the short sample was
    EXPECT_EQ(sound_slot()->t_state, YXOS_STAT_BLOCKED);

    // Removing every sample lets the thread leave at its next wake-up.
    ASSERT_EQ(yxhost_run_ticks(20), YXHOST_RUN_TICKS);
    EXPECT_EQ(sound_slot()->t_state, YXOS_STAT_NO_OPER);
    EXPECT_EQ(yxhost_sound_playing(), 0);
    uint64_t irqs = yxhost_sound_irqs();
    ASSERT_EQ(yxhost_run_ticks(20), YXHOST_RUN_TICKS);
    EXPECT_EQ(yxhost_sound_irqs(), irqs);
}

// --- restarting while the hardware still plays ----------------------------

// Plays the loop for a while, then `interrupt` cuts in, then the one-shot
// must be heard whole and in order right after the cut.
void (*g_interrupt)() = nullptr;
size_t g_frames_at_cut = 0;

void cut_in_main(void*) {
    for (int i = 0; i < kLoop; ++i) g_loop[i] = loop_byte(i);
    for (int i = 0; i < kOneShotBytes; ++i) g_oneshot[i] = oneshot_byte(i);
    YxPcmInit(PCM_S22, PCM_16BIT);
    YxPcmPlay((unsigned short*)g_loop, kLoop, 1);
    YxThreadSleep(7);
    g_interrupt();
    g_frames_at_cut = g_rec.left.size();
    YxPcmPlay((unsigned short*)g_oneshot, kOneShotBytes, 0);
    idle_forever();
}

void reinit_mono8() { YxPcmInit(PCM_M22, PCM_8BIT); }
void remove_loop() { YxPcmRemove((unsigned short*)g_loop); }

TEST_F(SoundThread, NewFormatOrRemovalCutsInAndTheNextSampleIsHeardWhole) {
    struct Case {
        const char* name;
        void (*interrupt)();
        int channels;
    } cases[] = {{"init again", reinit_mono8, 1}, {"remove", remove_loop, 2}};
    for (const Case& c : cases) {
        g_interrupt = c.interrupt;
        boot(cut_in_main);
        ASSERT_EQ(yxhost_run_ticks(80), YXHOST_RUN_TICKS) << c.name;
        ASSERT_GT(g_frames_at_cut, 0u) << c.name;
        std::vector<short> tail(g_rec.left.end() - std::min(g_rec.left.size(), (size_t)kOneShotBytes),
                                g_rec.left.end());
        std::vector<short> expect;
        if (c.channels == 1) {
            for (int i = 0; i < kOneShotBytes; ++i) expect.push_back(oneshot_unit(i));
        } else {  // the bytes are read as 16-bit words
            const unsigned short* w = (const unsigned short*)g_oneshot;
            for (int i = 0; i < kOneShotBytes / 2; ++i) expect.push_back((short)(w[i] - 32768));
            tail.erase(tail.begin(), tail.end() - kOneShotBytes / 2);
        }
        EXPECT_EQ(tail, expect) << c.name;
        EXPECT_EQ(g_rec.channels, c.channels) << c.name;
        EXPECT_EQ(sound_slot()->t_state, YXOS_STAT_NO_OPER) << c.name;
        EXPECT_EQ(yxhost_sound_playing(), 0) << c.name;
    }
}

}  // namespace
