// The four mixing kernels: widening, clipping, the stereo layout, and how
// channels finish, repeat and advance.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "yxfw_sound.h"

namespace {

// Not a multiple of 256, so it can't be mistaken for a value of the ramp used below.
const short kUntouched = 0x5A5A;

// Starts with every channel free, meaning null pointers, and a buffer full of the marker, so a
// test can tell which units a kernel wrote.
struct Mixer {
    SNDMIXER ch[MAX_PCMCHANNEL] = {};
    // Holds 384 units, twice the most that a call in these tests writes: 96 stereo frames make
    // 192.
    short buf[2 * 192];
    Mixer() {
        for (short& s : buf) s = kUntouched;
    }
    // The i_ fields keep the start and full length for repeating, while the c_ fields move as the
    // channel plays. Lengths count samples, not bytes, for both widths. The data is not copied
    // here and must outlive the mixing.
    void play(int i, void* data, int samples, int repeat = 0) {
        ch[i].i_ptr = ch[i].c_ptr = (unsigned char*)data;
        ch[i].i_length = ch[i].c_length = samples;
        ch[i].repeatflag = repeat;
    }
};

using Kernel = int (*)(short*, SNDMIXER*, int);

// --- widening and clipping, per sample width --------------------------------

struct WidenCase {
    const char* name;
    bool sixteen;
    std::vector<int> samples;  // one value per channel, all at frame 0
    int expect;
};

// An 8-bit value v widens to (v - 0x80) * 256 and a 16-bit one to v - 0x8000. Three times 0xA0
// gives 24576; adding 0x9F (7936) makes 32512 and fits, but adding 0xA1 (8448) makes 33024 and
// clips. In the exact 16-bit case 16384 + 16383 is 32767, the last sum that needs no clipping.
TEST(MixKernel, SamplesAreUnsignedWidenedToSigned16AddedAndClipped) {
    const WidenCase cases[] = {
        {"8: silence", false, {0x80}, 0},
        {"8: lowest", false, {0x00}, -32768},
        {"8: highest", false, {0xFF}, 32512},
        {"8: one above silence", false, {0x81}, 256},
        {"8: two highest clip", false, {0xFF, 0xFF}, 32767},
        {"8: two lowest clip", false, {0x00, 0x00}, -32768},
        {"8: opposites cancel", false, {0x00, 0xFF, 0x80}, -256},
        {"8: four just below the top", false, {0xA0, 0xA0, 0xA0, 0x9F}, 32512},
        {"8: four over the top", false, {0xA0, 0xA0, 0xA0, 0xA1}, 32767},
        {"16: silence", true, {0x8000}, 0},
        {"16: lowest", true, {0x0000}, -32768},
        {"16: highest", true, {0xFFFF}, 32767},
        {"16: just above silence", true, {0x8001}, 1},
        {"16: two highest clip", true, {0xFFFF, 0xFFFF}, 32767},
        {"16: sum exactly at the top", true, {0xC000, 0xBFFF}, 32767},
        {"16: four at +24576 clip", true, {0xE000, 0xE000, 0xE000, 0xE000}, 32767},
        {"16: four at -24576 clip", true, {0x2000, 0x2000, 0x2000, 0x2000}, -32768},
        {"16: mixed signs", true, {0x9000, 0x7000, 0x8100}, 256},
    };
    for (const WidenCase& c : cases) {
        Mixer m;
        // Each channel points at its own element, so these arrays have to stay alive until the
        // kernel has run.
        unsigned char bytes[MAX_PCMCHANNEL];
        unsigned short words[MAX_PCMCHANNEL];
        for (size_t i = 0; i < c.samples.size(); ++i) {
            bytes[i] = (unsigned char)c.samples[i];
            words[i] = (unsigned short)c.samples[i];
            m.play((int)i, c.sixteen ? (void*)&words[i] : (void*)&bytes[i], 1);
        }
        Kernel k = c.sixteen ? _YxPcmMixingMono16 : _YxPcmMixingMono8;
        // 96 frames are asked for, but each channel holds one sample, so one unit is returned and
        // the next keeps its marker.
        EXPECT_EQ(k(m.buf, m.ch, 96), 1) << c.name;
        EXPECT_EQ(m.buf[0], c.expect) << c.name;
        EXPECT_EQ(m.buf[1], kUntouched) << c.name;
    }
}

// --- output layout ----------------------------------------------------------

struct LayoutCase {
    const char* name;
    Kernel kernel;
    bool sixteen;
    // Kernels return the number of shorts written, not frames, so expected counts are multiplied
    // by this.
    int units_per_frame;
};

const LayoutCase kLayouts[] = {
    {"mono 8", _YxPcmMixingMono8, false, 1},
    {"mono 16", _YxPcmMixingMono16, true, 1},
    {"stereo 8", _YxPcmMixingStereo8, false, 2},
    {"stereo 16", _YxPcmMixingStereo16, true, 2},
};

// A ramp of n samples whose widened value at i is (i + 1) * 256.
struct Ramp {
    std::vector<unsigned char> bytes;
    std::vector<unsigned short> words;
    explicit Ramp(int n) {
        for (int i = 0; i < n; ++i) {
            // Runs from 0x81 to 0xFF and then starts again, so no sample is silence and a skipped
            // frame shows up.
            bytes.push_back((unsigned char)(0x81 + i % 127));
            words.push_back((unsigned short)(0x8000 + (0x81 + i % 127 - 0x80) * 256));
        }
    }
    void* data(bool sixteen) { return sixteen ? (void*)words.data() : (void*)bytes.data(); }
    // The remainder keeps values within a signed short: value(126) is 32512 and value(127) is 256
    // again.
    static int value(int i) { return (i % 127 + 1) * 256; }
};

TEST(MixKernel, EachLayoutWritesOneFramePerSampleAndStereoRepeatsItLeftAndRight) {
    for (const LayoutCase& l : kLayouts) {
        Mixer m;
        Ramp r(96);
        m.play(0, r.data(l.sixteen), 96);
        ASSERT_EQ(l.kernel(m.buf, m.ch, 96), 96 * l.units_per_frame) << l.name;
        for (int f = 0; f < 96; ++f)
            for (int u = 0; u < l.units_per_frame; ++u)
                ASSERT_EQ(m.buf[f * l.units_per_frame + u], Ramp::value(f)) << l.name << " frame " << f;
    }
}

TEST(MixKernel, NoActiveChannelWritesNothingAndReturnsZero) {
    for (const LayoutCase& l : kLayouts) {
        Mixer m;
        // Zero is returned with the buffer left alone; it is not filled with silence.
        EXPECT_EQ(l.kernel(m.buf, m.ch, 96), 0) << l.name;
        EXPECT_EQ(m.buf[0], kUntouched) << l.name;
    }
}

// --- finishing, repeating, advancing ----------------------------------------

TEST(MixKernel, ShortChannelEndsTheChunkEarlyAndIsFreed) {
    for (const LayoutCase& l : kLayouts) {
        Mixer m;
        Ramp r(40);
        m.play(0, r.data(l.sixteen), 40);
        ASSERT_EQ(l.kernel(m.buf, m.ch, 96), 40 * l.units_per_frame) << l.name;
        // A free channel has both pointers null. The second call below confirms that it is no
        // longer played.
        EXPECT_EQ(m.ch[0].i_ptr, nullptr) << l.name;
        EXPECT_EQ(m.ch[0].c_ptr, nullptr) << l.name;
        EXPECT_EQ(m.buf[40 * l.units_per_frame], kUntouched) << l.name;
        EXPECT_EQ(l.kernel(m.buf, m.ch, 96), 0) << l.name;
    }
}

TEST(MixKernel, LongestChannelSetsTheChunkAndEndedChannelsAddSilence) {
    Mixer m;
    std::vector<unsigned char> a(40, 0x90), b(60, 0x84);
    m.play(1, a.data(), 40);
    m.play(3, b.data(), 60);
    ASSERT_EQ(_YxPcmMixingMono8(m.buf, m.ch, 96), 60);
    // 0x90 widens to 4096 and 0x84 to 1024, so frames 0 to 39 hold 5120 and frames 40 to 59 only
    // 1024.
    EXPECT_EQ(m.buf[0], 16 * 256 + 4 * 256);
    EXPECT_EQ(m.buf[39], 16 * 256 + 4 * 256);
    EXPECT_EQ(m.buf[40], 4 * 256);
    EXPECT_EQ(m.buf[59], 4 * 256);
    EXPECT_EQ(m.ch[1].i_ptr, nullptr);
    EXPECT_EQ(m.ch[3].i_ptr, nullptr);
}

TEST(MixKernel, ChannelEndingExactlyAtTheChunkEndIsFreedAtOnce) {
    Mixer m;
    std::vector<unsigned char> a(96, 0x90);
    m.play(0, a.data(), 96);
    ASSERT_EQ(_YxPcmMixingMono8(m.buf, m.ch, 96), 96);
    // The channel is freed in the call that uses up its last sample. Left until the next call, it
    // would still look busy with nothing to play.
    EXPECT_EQ(m.ch[0].i_ptr, nullptr);
    EXPECT_EQ(_YxPcmMixingMono8(m.buf, m.ch, 96), 0);
}

TEST(MixKernel, PartlyPlayedChannelAdvancesItsPositionInBytesPerSample) {
    struct Case {
        const char* name;
        Kernel kernel;
        bool sixteen;
        int bytes_per_sample;
    } cases[] = {
        {"8-bit", _YxPcmMixingStereo8, false, 1},
        {"16-bit", _YxPcmMixingStereo16, true, 2},
    };
    for (const Case& c : cases) {
        Mixer m;
        Ramp r(250);
        unsigned char* start = (unsigned char*)r.data(c.sixteen);
        m.play(2, start, 250);
        ASSERT_EQ(c.kernel(m.buf, m.ch, 96), 192) << c.name;
        // The pointer moves by 96 bytes for 8-bit and 192 for 16-bit samples, while the remaining
        // length falls by 96 in both cases. Stereo output doesn't change either step.
        EXPECT_EQ(m.ch[2].c_ptr, start + 96 * c.bytes_per_sample) << c.name;
        EXPECT_EQ(m.ch[2].c_length, 250 - 96) << c.name;
        EXPECT_EQ(m.ch[2].i_length, 250) << c.name;
        ASSERT_EQ(c.kernel(m.buf, m.ch, 96), 192) << c.name;
        EXPECT_EQ(m.buf[0], Ramp::value(96)) << c.name;  // goes on where it stopped
        // Two chunks use 192 of the 250 samples, which leaves 58 frames, or 116 units. The last
        // frame, number 57, carries sample 249.
        ASSERT_EQ(c.kernel(m.buf, m.ch, 96), 2 * 58) << c.name;
        EXPECT_EQ(m.buf[2 * 57], Ramp::value(249)) << c.name;
        EXPECT_EQ(m.ch[2].i_ptr, nullptr) << c.name;
    }
}

TEST(MixKernel, RepeatingChannelStartsOverInsideTheChunkWithoutAGap) {
    Mixer m;
    Ramp r(10);
    m.play(0, r.data(false), 10, 1);
    for (int chunk = 0; chunk < 3; ++chunk) {
        ASSERT_EQ(_YxPcmMixingMono8(m.buf, m.ch, 96), 96);
        // The position runs on across calls: the second chunk begins at sample 96 % 10 = 6, not at
        // the start of the ramp.
        for (int f = 0; f < 96; ++f)
            ASSERT_EQ(m.buf[f], Ramp::value((chunk * 96 + f) % 10)) << "chunk " << chunk << " frame " << f;
    }
    // 288 samples played: 28 full rounds and 8 of the 29th.
    EXPECT_EQ(m.ch[0].c_ptr, m.ch[0].i_ptr + 8);
    EXPECT_EQ(m.ch[0].c_length, 2);
    EXPECT_EQ(m.ch[0].i_length, 10);
}

// A repeating channel with nothing to play could start over forever without filling a frame, so a
// length of zero or less has to free it whatever the flag says.
TEST(MixKernel, EmptySampleIsFreedWithoutPlayingEvenWhenRepeating) {
    for (int repeat : {0, 1}) {
        Mixer m;
        unsigned char one = 0x90;
        m.play(0, &one, 0, repeat);
        EXPECT_EQ(_YxPcmMixingMono8(m.buf, m.ch, 96), 0) << repeat;
        EXPECT_EQ(m.ch[0].i_ptr, nullptr) << repeat;
        // The first call freed the channel, so it is set up again before the negative length is
        // tried.
        m.play(0, &one, -3, repeat);
        EXPECT_EQ(_YxPcmMixingMono8(m.buf, m.ch, 96), 0) << repeat;
        EXPECT_EQ(m.ch[0].i_ptr, nullptr) << repeat;
    }
}

TEST(MixKernel, FrameCountsAboveOneChunkAreMixedWhole) {
    Mixer m;
    Ramp r(300);
    m.play(0, r.data(true), 300);
    // The other tests ask for 96 frames; this one asks for 150 at once and expects no cut at 96.
    // The other 150 samples stay in the channel.
    ASSERT_EQ(_YxPcmMixingMono16(m.buf, m.ch, 150), 150);
    for (int f = 0; f < 150; ++f) ASSERT_EQ(m.buf[f], Ramp::value(f)) << f;
    EXPECT_EQ(m.ch[0].c_length, 150);
}

// 16-bit samples are read as halfwords where they stand at an even address
// and byte by byte elsewhere: the two give the same mix.
TEST(MixKernel, SixteenBitSamplesAtAnOddAddressMixAsAtAnEvenOne) {
    // The two extra bytes leave room to shift the data by one, which puts every 16-bit sample of
    // the second copy at an odd address.
    std::vector<unsigned char> even(2 * 300 + 2), odd(2 * 300 + 2);
    for (size_t i = 0; i < even.size(); ++i) even[i] = (unsigned char)(i * 37 + (i >> 3));
    std::memcpy(odd.data() + 1, even.data(), 2 * 300);
    for (Kernel k : {_YxPcmMixingMono16, _YxPcmMixingStereo16}) {
        Mixer a, b;
        for (int c = 0; c < 3; ++c) {
            // Channel c starts c samples later and is c samples shorter, so all three end at byte
            // 600 of the data but finish at different frames.
            a.play(c, even.data() + 2 * c, 300 - c);
            b.play(c, odd.data() + 1 + 2 * c, 300 - c);
        }
        // Four rounds of 96 pass the 300 samples, so the last one also covers channels ending in
        // mid-chunk, after 12, 11 and 10 frames.
        for (int round = 0; round < 4; ++round) {
            ASSERT_EQ(k(a.buf, a.ch, 96), k(b.buf, b.ch, 96));
            // Compares the whole buffer, so units written past the returned count would show up
            // too.
            ASSERT_EQ(std::memcmp(a.buf, b.buf, sizeof a.buf), 0) << round;
        }
    }
}

}  // namespace
