// The sound module's calls made from the host side, with no thread running:
// formats and their routines, the channel table, lookups and the MIDI calls.
#include <gtest/gtest.h>

#include <vector>

#include "host_sound.h"
#include "test_machine.h"
#include "yxfw_sound.h"
#include "yxos/yxos_internal.h"
#include "yxsound/yxsound_internal.h"

namespace {

// The tests tell samples apart by address; the contents are never set.
unsigned short g_a[64], g_b[64], g_c[64], g_d[64], g_e[64];

class PcmApi : public ::testing::Test {
protected:
    // Each test gets a freshly booted library, so no channel or format is left over from another
    // and the first play lands in channel 0.
    void SetUp() override { yxtest_boot_library(); }
    // A channel counts as taken while its i_ptr is set, whether or not anything has been mixed
    // from it.
    static int active() {
        int n = 0;
        for (const SNDMIXER& c : _sndmixer) n += c.i_ptr != nullptr;
        return n;
    }
};

TEST_F(PcmApi, EveryFormatSelectsItsRateLayoutAndRoutines) {
    struct Case {
        PCM_SR sr;
        PCM_BIT bit;
        int rate;
        YXPCM_MIXING_FUNC mix;
        YXPCM_FILL_FUNC fill;
    } cases[] = {
        {PCM_M11, PCM_8BIT, 11025, _YxPcmMixingMono8, _fill_src8_buf},
        {PCM_S11, PCM_8BIT, 11025, _YxPcmMixingStereo8, _fill_src8_buf},
        {PCM_M22, PCM_16BIT, 22050, _YxPcmMixingMono16, _fill_src16_buf},
        {PCM_S22, PCM_16BIT, 22050, _YxPcmMixingStereo16, _fill_src16_buf},
        {PCM_M44, PCM_8BIT, 44100, _YxPcmMixingMono8, _fill_src8_buf},
        {PCM_S44, PCM_16BIT, 44100, _YxPcmMixingStereo16, _fill_src16_buf},
    };
    // There is no reboot between the cases, so each init after the first must also replace the
    // format before it. The rate code decides between mono and stereo mixing, while the width
    // alone decides the fill routine.
    for (const Case& c : cases) {
        EXPECT_EQ(YxPcmInit(c.sr, c.bit), c.rate) << (int)c.sr;
        EXPECT_EQ(_pcm_mixing_func, c.mix) << (int)c.sr;
        EXPECT_EQ(_pcm_fill_src, c.fill) << (int)c.sr;
        EXPECT_EQ(yxhost_sound_rate(), c.rate) << (int)c.sr;
        // 0xEE is no format used here, so an YxPcmEnvGet that reports success without writing its
        // results is noticed.
        PCM_SR sr = 0xEE;
        PCM_BIT bit = 0xEE;
        int real = 0;
        ASSERT_EQ(YxPcmEnvGet(&sr, &bit, &real), YXC_EPCM_OK);
        EXPECT_EQ(sr, c.sr);
        EXPECT_EQ(bit, c.bit);
        EXPECT_EQ(real, c.rate);
        // A good init already takes the sound thread's slot, blocked, before anything is played.
        EXPECT_EQ(_yx_thread_list[H_THREAD_SOUND].t_state, YXOS_STAT_BLOCKED);
        EXPECT_NE(_sndmixedbuf[0], nullptr);
        EXPECT_NE(_sndmixedbuf[1], nullptr);
        // The two mix buffers must be distinct, or mixing one chunk would overwrite the other.
        EXPECT_NE(_sndmixedbuf[0], _sndmixedbuf[1]);
    }
}

TEST_F(PcmApi, NothingPlaysBeforeASuccessfulInit) {
    EXPECT_EQ(YxPcmPlay(g_a, 100, 0), YXC_EPCM_NO_INIT);
    EXPECT_EQ(YxPcmEnvGet(nullptr, nullptr, nullptr), YXC_EPCM_NO_INIT);
    // Rate code 6 and width code 2 are both out of range. Either alone makes init return 0, and it
    // must then leave the slot unused and later calls still answered with YXC_EPCM_NO_INIT.
    EXPECT_EQ(YxPcmInit(6, PCM_8BIT), 0);
    EXPECT_EQ(YxPcmInit(PCM_M22, 2), 0);
    EXPECT_EQ(YxPcmPlay(g_a, 100, 0), YXC_EPCM_NO_INIT);
    EXPECT_EQ(YxPcmEnvGet(nullptr, nullptr, nullptr), YXC_EPCM_NO_INIT);
    EXPECT_EQ(_yx_thread_list[H_THREAD_SOUND].t_state, YXOS_STAT_NO_OPER);
    EXPECT_EQ(active(), 0);
}

// A failed init after a good one stops everything and frees every channel,
// but the earlier format stays in force: hardware, routines and environment.
TEST_F(PcmApi, FailedInitKeepsTheEarlierFormatUsable) {
    struct Bad {
        PCM_SR sr;
        PCM_BIT bit;
    } bad[] = {{6, PCM_8BIT}, {0xFF, PCM_16BIT}, {PCM_M11, 2}, {PCM_S44, 0xFF}};
    for (const Bad& b : bad) {
        ASSERT_EQ(YxPcmInit(PCM_S22, PCM_16BIT), 22050);
        // The repeating sample gives the failed init a taken channel to free.
        ASSERT_EQ(YxPcmPlay(g_a, 64, 1), YXC_EPCM_OK);
        EXPECT_EQ(YxPcmInit(b.sr, b.bit), 0) << (int)b.sr << "/" << (int)b.bit;
        EXPECT_EQ(active(), 0);
        EXPECT_EQ(_pcm_mixing_func, _YxPcmMixingStereo16);
        EXPECT_EQ(_pcm_fill_src, _fill_src16_buf);
        EXPECT_EQ(yxhost_sound_rate(), 22050);
        PCM_SR sr = 0;
        PCM_BIT bit = 0;
        int real = 0;
        ASSERT_EQ(YxPcmEnvGet(&sr, &bit, &real), YXC_EPCM_OK);
        EXPECT_EQ(sr, PCM_S22);
        EXPECT_EQ(bit, PCM_16BIT);
        EXPECT_EQ(real, 22050);
        EXPECT_EQ(YxPcmPlay(g_a, 64, 0), YXC_EPCM_OK);
        // The new sample lands in channel 0, which shows that it was freed. 64 bytes count as 32
        // samples, so the 16-bit format still rules.
        EXPECT_EQ(_sndmixer[0].i_length, 32);
    }
}

// An odd byte count is rounded down: 1001 bytes are 500 samples. One byte in 16-bit format gives 0
// samples, yet the call succeeds and takes a channel.
TEST_F(PcmApi, PlayLengthIsBytesForEightBitAndHalfOfThemForSixteen) {
    struct Case {
        PCM_BIT bit;
        int bytes;
        int samples;
    } cases[] = {
        {PCM_8BIT, 1000, 1000}, {PCM_16BIT, 1000, 500}, {PCM_16BIT, 1001, 500},
        {PCM_8BIT, 1, 1},       {PCM_16BIT, 1, 0},
    };
    for (const Case& c : cases) {
        // The init in each round also clears the channel of the round before; otherwise the next
        // sample would go to channel 1 and the checks on channel 0 would see old values.
        ASSERT_GT(YxPcmInit(PCM_M22, c.bit), 0);
        ASSERT_EQ(YxPcmPlay(g_a, c.bytes, 0), YXC_EPCM_OK);
        EXPECT_EQ(_sndmixer[0].i_length, c.samples) << c.bytes;
        EXPECT_EQ(_sndmixer[0].c_length, c.samples) << c.bytes;
        EXPECT_EQ(_sndmixer[0].i_ptr, (unsigned char*)g_a);
        EXPECT_EQ(_sndmixer[0].c_ptr, (unsigned char*)g_a);
    }
}

TEST_F(PcmApi, FifthSampleFindsTheTableFullUntilAChannelIsFreed) {
    ASSERT_GT(YxPcmInit(PCM_M11, PCM_8BIT), 0);
    unsigned short* srcs[] = {g_a, g_b, g_c, g_d};
    for (unsigned short* s : srcs) ASSERT_EQ(YxPcmPlay(s, 64, 1), YXC_EPCM_OK);
    // With all four channels taken the call is refused and no playing sample is pushed out.
    EXPECT_EQ(YxPcmPlay(g_e, 64, 0), YXC_EPCM_FULL);
    YxPcmRemove(g_c);
    EXPECT_EQ(YxPcmPlay(g_e, 64, 0), YXC_EPCM_OK);
    EXPECT_EQ(_sndmixer[2].i_ptr, (unsigned char*)g_e);  // the freed slot
    // The slot held a repeating sample before, so play must overwrite the flag and not only the
    // pointer and length.
    EXPECT_EQ(_sndmixer[2].repeatflag, 0);
}

TEST_F(PcmApi, RemoveFreesEveryChannelOfTheSampleAndOnlyKillKeepsOnlyIt) {
    ASSERT_GT(YxPcmInit(PCM_M11, PCM_8BIT), 0);
    // g_a takes channels 0 and 2, so a search that stopped at its first match would leave one
    // behind.
    for (unsigned short* s : {g_a, g_b, g_a, g_c}) ASSERT_EQ(YxPcmPlay(s, 64, 1), YXC_EPCM_OK);
    // A null sample removes nothing.
    YxPcmRemove(nullptr);
    EXPECT_EQ(active(), 4);
    YxPcmRemove(g_a);
    EXPECT_EQ(active(), 2);
    EXPECT_EQ(_sndmixer[0].i_ptr, nullptr);
    EXPECT_EQ(_sndmixer[2].i_ptr, nullptr);

    // The two plays fill the freed channels 0 and 2. g_b is then in channels 1 and 2, and both
    // survive the call below.
    for (unsigned short* s : {g_a, g_b}) ASSERT_EQ(YxPcmPlay(s, 64, 1), YXC_EPCM_OK);
    YxPcmOnlyKill(g_b);
    EXPECT_EQ(active(), 2);
    for (const SNDMIXER& c : _sndmixer) {
        if (c.i_ptr) {
            EXPECT_EQ(c.i_ptr, (unsigned char*)g_b);
        }
    }
}

TEST_F(PcmApi, RemovingTheLastChannelClearsTheSourceFlag) {
    ASSERT_GT(YxPcmInit(PCM_M11, PCM_8BIT), 0);
    ASSERT_EQ(YxPcmPlay(g_a, 64, 1), YXC_EPCM_OK);
    ASSERT_EQ(YxPcmPlay(g_b, 64, 1), YXC_EPCM_OK);
    _snd_srcexist = _PCM_SRC_EXIST;  // as while the sound thread runs
    YxPcmRemove(g_a);
    // g_b still plays, so the flag must stay set until the last channel goes.
    EXPECT_EQ(_snd_srcexist, _PCM_SRC_EXIST);
    YxPcmRemove(g_b);
    EXPECT_EQ(_snd_srcexist, 0);
}

TEST_F(PcmApi, StopFreesAllChannels) {
    ASSERT_GT(YxPcmInit(PCM_M11, PCM_8BIT), 0);
    for (unsigned short* s : {g_a, g_b, g_c}) ASSERT_EQ(YxPcmPlay(s, 64, 0), YXC_EPCM_OK);
    YxPcmStop();
    EXPECT_EQ(active(), 0);
    EXPECT_EQ(_snd_srcexist, 0);
}

// A sample is looked up by its start address. Null matches the first free channel, here 2, since
// free channels hold a null start. An unknown sample returns 0 and leaves -1 in idx.
TEST_F(PcmApi, LockFindsTheChannelAndTheAddressOfItsPlayPosition) {
    ASSERT_GT(YxPcmInit(PCM_M11, PCM_8BIT), 0);
    ASSERT_EQ(YxPcmPlay(g_a, 64, 0), YXC_EPCM_OK);
    ASSERT_EQ(YxPcmPlay(g_b, 64, 0), YXC_EPCM_OK);
    struct Case {
        unsigned short* src;
        int found;
        int idx;
    } cases[] = {{g_b, 1, 1}, {g_a, 1, 0}, {nullptr, 1, 2}, {g_c, 0, -1}};
    for (const Case& c : cases) {
        int idx = -1;
        uintptr_t addr = 0;
        EXPECT_EQ(YxPcmLock(c.src, &idx, &addr), c.found);
        EXPECT_EQ(idx, c.idx);
        if (c.found) {
            // The result is the address of the c_ptr field, not its value, so a caller can keep
            // reading the position as mixing moves it.
            EXPECT_EQ(addr, (uintptr_t)&_sndmixer[c.idx].c_ptr);
            EXPECT_EQ(*(unsigned char**)addr, _sndmixer[c.idx].c_ptr);
        }
    }
}

TEST_F(PcmApi, MidiCallsDoNothingAndReportReady) {
    unsigned char song[4] = {1, 2, 3, 4};
    unsigned char* list[1] = {song};
    YxMidiPlay(song, 1);
    YxMidiListPlay(list, 1);
    YxMidiPause();
    YxMidiReplay();
    YxMidiStop();
    // The odd start value shows that the status call does not write to its argument.
    int played = 1234;
    EXPECT_EQ(YxMidiStatusGet(&played), YXC_MIDISTATUS_READY);
    EXPECT_EQ(played, 1234);
    EXPECT_EQ(_snd_srcexist & _MIDI_SRC_EXIST, 0);
}

}  // namespace
