/*
 * Builds a sound font from twelve generated sine samples and checks both files that come out, byte
 * by byte. The pitch and envelope functions are tested first on their own, and their results
 * return as fields of the playing form. The build tests share a fixture that makes fresh samples
 * in a temporary folder, where the Builder also puts its work file and output. The layout tests
 * walk each file from the header through the sample records to the def chunk, carrying the record
 * offsets along because the preset refers to samples by them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "conv_support.h"
#include "soundfont/soundfont.h"

using namespace yx;
using namespace yx::soundfont;
using conv::Bytes;

namespace {

// The kit's own script makes the twelve sine samples.
void make_samples(const std::string& dir) {
    // A fatal failure here leaves only this helper, but since SetUp() calls it, gtest then skips
    // the test body.
    ASSERT_TRUE(conv::run("sh " + conv::source_dir() + "/scripts/make_sfont_samples.sh " + dir));
}

// Reads up to the first zero byte, so the name must be terminated inside the buffer.
std::string name_at(const Bytes& b, size_t at) { return std::string(reinterpret_cast<const char*>(&b[at])); }

}  // namespace

// ratio is the playing speed in 16.16 fixed point for a sample recorded at root and played at key.
struct PitchCase {
    int key, root;
    uint32_t ratio;
};

class SoundFontPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(SoundFontPitch, RatioIsSixteenSixteen) {
    // 65536 stands for 1.0. Key 24 from root 60 is three octaves down, 65536 / 8 = 8192. Keys 23
    // and 120 lie just outside the table's 24 to 119 and give 0.
    EXPECT_EQ(pitch_ratio(GetParam().key, GetParam().root), GetParam().ratio);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundFontPitch,
                         ::testing::Values(PitchCase{60, 60, 65536}, PitchCase{71, 71, 65536},
                                           PitchCase{24, 60, 8192}, PitchCase{48, 60, 32768},
                                           // 523.2511 / 261.6256: the table's rounding
                                           // leaves the octave just below 2.
                                           PitchCase{72, 60, 131071},
                                           // 440 / 466.1638 * 65536 = 61857.8
                                           PitchCase{69, 70, 61857}, PitchCase{23, 60, 0},
                                           PitchCase{120, 71, 0}));

TEST(SoundFont, FrequencyTableEnds) {
    EXPECT_FLOAT_EQ(key_frequency(24), 32.7032f);
    EXPECT_FLOAT_EQ(key_frequency(60), 261.6256f);
    EXPECT_FLOAT_EQ(key_frequency(69), 440.0f);
    EXPECT_FLOAT_EQ(key_frequency(119), 7902.133f);
}

TEST(SoundFont, EnvelopeOfTheBuiltZones) {
    Zone z;
    z.peak = 1.5f;
    z.delay = 10;
    z.attack = 30;
    z.hold = 15;
    z.decay = 15;
    z.release = 25;
    // Times in milliseconds become sample counts, rounded down: 10 ms at 22050 Hz is 220.5, stored
    // as 220, and 30 ms is 661.5, stored as 661.
    KeyEntry e = envelope_entry(z, 22050);
    EXPECT_EQ(e.delay, 220u);
    EXPECT_EQ(e.attack, 661u);
    EXPECT_EQ(e.attack_slope, 148u);
    EXPECT_EQ(e.hold, 330u);
    EXPECT_EQ(e.decay, 330u);
    EXPECT_EQ(e.decay_slope, 98u);
    EXPECT_EQ(e.release, 551u);
    EXPECT_EQ(e.release_slope, 118u);
}

// Each test gets its own folder and samples, so one may delete or cut a sample without touching
// the others.
class SoundFontBuild : public ::testing::Test {
protected:
    void SetUp() override { make_samples(t.dir()); }
    conv::TempDir t;
};

TEST_F(SoundFontBuild, EditingFormRecordOrder) {
    Builder b(t.dir());
    Outcome o = b.build();
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.message, "모두 끝났습니다");
    Bytes w = conv::read_bytes(t.path("test.wgmf"));
    ASSERT_GE(w.size(), 24u);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "yxmf");
    EXPECT_EQ(conv::le32(w, 4), 12u);
    EXPECT_EQ(conv::le32(w, 8), 1u);
    EXPECT_EQ(std::string(w.begin() + 16, w.begin() + 20), "smpl");
    const uint32_t def = conv::le32(w, 12);
    // A chunk's length leaves out its own tag and length field: the samples start at 24 and run up
    // to the def chunk.
    EXPECT_EQ(conv::le32(w, 20), def - 24);
    // Samples newest first: root key 71 leads, 60 closes.
    size_t at = 24;
    std::vector<uint32_t> record_at;
    for (int i = 11; i >= 0; --i) {
        // Kept for the preset below, which names samples by file offset and not by number.
        record_at.push_back(static_cast<uint32_t>(at));
        EXPECT_EQ(name_at(w, at), "sine_4_" + std::to_string(i) + ".wav");
        EXPECT_EQ(conv::le32(w, at + 32), static_cast<uint32_t>(60 + i));
        EXPECT_EQ(conv::le32(w, at + 36), 16u);
        EXPECT_EQ(conv::le32(w, at + 40), 22050u);
        uint32_t len = conv::le32(w, at + 44);
        Bytes wav = conv::read_bytes(t.path("sine_4_" + std::to_string(i) + ".wav"));
        // 44 is the size of the plain WAV header; the record holds the sample bytes alone.
        EXPECT_EQ(len, wav.size() - 44);
        EXPECT_TRUE(std::equal(wav.begin() + 44, wav.end(), w.begin() + static_cast<long>(at + 48)));
        // A 48-byte record header, then data padded to a multiple of 4, so 5 bytes would take 8.
        // The length field keeps the unpadded size.
        at += 48 + (len + 3) / 4 * 4;
    }
    ASSERT_EQ(at, def);
    EXPECT_EQ(std::string(w.begin() + def, w.begin() + def + 4), "def ");
    EXPECT_EQ(conv::le32(w, def + 4), w.size() - (def + 8));
    const uint32_t preset = conv::le32(w, def + 8);
    // One 4-byte offset follows the def header, so the preset starts at def + 8 + 4.
    EXPECT_EQ(preset, def + 12);
    EXPECT_EQ(name_at(w, preset), "abcde");
    EXPECT_EQ(conv::le32(w, preset + 16), 2u);  // two sample references
    EXPECT_EQ(conv::le32(w, preset + 20), record_at.front());  // root 71
    EXPECT_EQ(conv::le32(w, preset + 24), record_at.back());   // root 60
    EXPECT_EQ(conv::le32(w, preset + 28), 1u);                 // one layer
    size_t layer = preset + 32;
    EXPECT_EQ(name_at(w, layer), "test");
    EXPECT_EQ(conv::le32(w, layer + 32), 0u);
    EXPECT_EQ(conv::le32(w, layer + 36), 2u);
    struct {
        uint32_t index;
        uint16_t low, high;
    } zones[2] = {{0, 71, 119}, {1, 24, 70}};
    size_t z = layer + 40;
    for (auto& expect : zones) {
        EXPECT_EQ(conv::le32(w, z), expect.index);
        EXPECT_EQ(conv::le16(w, z + 4), expect.low);
        EXPECT_EQ(conv::le16(w, z + 6), expect.high);
        float peak;
        // Copied rather than cast, which avoids alignment and aliasing trouble. 1.5 is exact in
        // binary, so plain equality holds.
        std::memcpy(&peak, &w[z + 8], 4);
        EXPECT_EQ(peak, 1.5f);
        const uint32_t times[5] = {10, 30, 15, 15, 25};
        for (int k = 0; k < 5; ++k) EXPECT_EQ(conv::le32(w, z + 12 + 4 * k), times[k]);
        // Index 4, two keys 4, peak 4 and five times 20 make 32 bytes.
        z += 32;
    }
    // Nothing may follow the last zone.
    EXPECT_EQ(z, w.size());
}

TEST_F(SoundFontBuild, PlayingFormKeyEntries) {
    Builder b(t.dir());
    ASSERT_TRUE(b.build().ok());
    Bytes g = conv::read_bytes(t.path("test.gmf"));
    ASSERT_GE(g.size(), 32u);
    EXPECT_EQ(std::string(g.begin(), g.begin() + 4), "yxmf");
    EXPECT_EQ(conv::le32(g, 4), 16u);
    EXPECT_EQ(conv::le32(g, 8), 22050u);
    EXPECT_EQ(conv::le32(g, 12), 12u);
    EXPECT_EQ(conv::le32(g, 16), 1u);
    EXPECT_EQ(std::string(g.begin() + 24, g.begin() + 28), "smpl");
    const uint32_t def = conv::le32(g, 20);
    EXPECT_EQ(conv::le32(g, 28), def - 32);
    size_t at = 32;
    std::vector<uint32_t> record_at;
    for (int i = 11; i >= 0; --i) {
        record_at.push_back(static_cast<uint32_t>(at));
        // In this form a record is only the length and the padded data; rate and root key are not
        // repeated for each sample.
        at += 4 + (conv::le32(g, at) + 3) / 4 * 4;
    }
    ASSERT_EQ(at, def);
    EXPECT_EQ(std::string(g.begin() + def, g.begin() + def + 4), "def ");
    EXPECT_EQ(conv::le32(g, def + 4), g.size() - (def + 8));
    const uint32_t preset = conv::le32(g, def + 8);
    EXPECT_EQ(name_at(g, preset), "abcde");
    EXPECT_EQ(conv::le32(g, preset + 16), 2u);
    EXPECT_EQ(conv::le32(g, preset + 20), record_at.front());
    EXPECT_EQ(conv::le32(g, preset + 24), record_at.back());
    EXPECT_EQ(conv::le32(g, preset + 28), 1u);
    size_t layer = preset + 32;
    EXPECT_EQ(conv::le16(g, layer), 0u);
    EXPECT_EQ(conv::le16(g, layer + 2), 96u);
    // Two 16-bit fields, then one 40-byte entry for each key. This must hold before the loop,
    // which reads every entry without further bounds checks.
    ASSERT_EQ(g.size(), layer + 4 + 96 * 40);
    for (int k = 0; k < 96; ++k) {
        size_t e = layer + 4 + 40 * static_cast<size_t>(k);
        // 49 keys 71..119 from sample 0 (root 71), then 47 keys 24..70 from sample 1 (root 60).
        const int key = k < 49 ? 71 + k : 24 + (k - 49);
        const int root = k < 49 ? 71 : 60;
        EXPECT_EQ(conv::le16(g, e), static_cast<uint32_t>(key));
        EXPECT_EQ(conv::le16(g, e + 2), k < 49 ? 0u : 1u);
        EXPECT_EQ(conv::le32(g, e + 4), pitch_ratio(key, root));
        // The eight envelope values from the test above, the same for all keys because both zones
        // share their times and peak.
        const uint32_t env[8] = {220, 661, 148, 330, 330, 98, 551, 118};
        for (int v = 0; v < 8; ++v) EXPECT_EQ(conv::le32(g, e + 8 + 4 * v), env[v]) << key;
    }
    EXPECT_EQ(conv::le32(g, layer + 4 + 4), 65536u);            // key 71 from root 71
    // Entry 49 is the first of the second zone. The plain number matters because the loop compares
    // with pitch_ratio() itself and would not notice an error in it.
    EXPECT_EQ(conv::le32(g, layer + 4 + 49 * 40 + 4), 8192u);  // key 24 from root 60
}

TEST_F(SoundFontBuild, RepeatedBuildsGiveTheSameFilesAndLeaveNoWorkFile) {
    {
        Builder b(t.dir());
        ASSERT_TRUE(b.build().ok());
    }
    Bytes first = conv::read_bytes(t.path("test.gmf"));
    {
        Builder b(t.dir());
        ASSERT_TRUE(b.build().ok());
        // The second build on one Builder must not pick up anything left over from the first.
        ASSERT_TRUE(b.build().ok());
    }
    EXPECT_EQ(conv::read_bytes(t.path("test.gmf")), first);
    // Looked for once both Builders are gone, so their destructors have run as well.
    EXPECT_FALSE(conv::exists(t.path("noname0.poo")));
}

TEST_F(SoundFontBuild, WorkFileTakesTheFirstFreeNumber) {
    conv::write_bytes(t.path("noname0.poo"), {1});
    conv::write_bytes(t.path("noname1.poo"), {1});
    Builder b(t.dir());
    ASSERT_TRUE(b.new_work().ok());
    // Numbers 0 and 1 are taken, so 2 is the first free one. The next call gets 2 again, not 3,
    // because its own file has gone by then.
    EXPECT_EQ(b.work_path(), t.path("noname2.poo"));
    EXPECT_TRUE(conv::exists(t.path("noname2.poo")));
    ASSERT_TRUE(b.new_work().ok());  // the old one is deleted first
    EXPECT_EQ(b.work_path(), t.path("noname2.poo"));
    // Work files that this Builder did not make are left alone.
    EXPECT_TRUE(conv::exists(t.path("noname0.poo")));
}

TEST_F(SoundFontBuild, MissingSampleIsReported) {
    std::remove(t.path("sine_4_7.wav").c_str());
    Builder b(t.dir());
    Outcome o = b.build();
    EXPECT_EQ(o.code, kSfNoSample);
    EXPECT_EQ(o.caption, "오류");
    EXPECT_NE(o.message.find("sine_4_7.wav"), std::string::npos);
    EXPECT_FALSE(conv::exists(t.path("test.gmf")));
    // The Builder still exists here, so the work file's absence cannot be put down to its
    // destructor.
    EXPECT_FALSE(conv::exists(t.path("noname0.poo")));
}

TEST_F(SoundFontBuild, TruncatedSampleIsReported) {
    Bytes wav = conv::read_bytes(t.path("sine_4_3.wav"));
    // The size field near the start of the file still gives the old length, more than the file now
    // holds.
    wav.resize(wav.size() / 2);
    conv::write_bytes(t.path("sine_4_3.wav"), wav);
    Builder b(t.dir());
    EXPECT_EQ(b.build().code, kSfNoSample);
}

// Uses no fixture, since the build must stop at the folder before any sample matters.
TEST(SoundFontBuildFolder, MissingFolderIsReported) {
    Builder b("/nonexistent/sfont_res");
    Outcome o = b.build();
    EXPECT_EQ(o.code, kSfNoFolder);
    EXPECT_NE(o.message.find("/nonexistent/sfont_res"), std::string::npos);
}
