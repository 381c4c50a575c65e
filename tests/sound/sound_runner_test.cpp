// The runner's --wav flag: a console application run headless on the
// deterministic clock leaves exactly what it played in a WAV file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "host_wav.h"
#include "sound_fixtures.h"

namespace {

// The process id keeps test runs going on at the same time from sharing a file. An empty TMPDIR
// counts as unset.
std::string temp_path(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/yxsound_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened gives an empty vector, so the size check in the caller fails before
// any byte is indexed.
std::vector<unsigned char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Both readers take little-endian values and do not check the range, so callers must assert the
// size first.
unsigned u16(const std::vector<unsigned char>& b, size_t at) { return b[at] | b[at + 1] << 8; }
unsigned u32(const std::vector<unsigned char>& b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// Returns the exit status, or -1 if the application did not exit by itself, for instance when a
// signal ended it.
int run_app(const std::string& args) {
    std::string cmd = std::string(YX_SOUND_APP) + " " + args + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The size must be 44 + 2 * 1000 = 2044 bytes, so neither leading nor trailing silence may be
// recorded. The sample lasts about 45 ms and ends well within the 200 ticks.
TEST(SoundRunner, WavHoldsExactlyTheOneShotSamplesAtTheRealRate) {
    std::string wav = temp_path("oneshot.wav");
    ASSERT_EQ(run_app("--ticks 200 --wav " + wav), 0);
    std::vector<unsigned char> b = read_file(wav);
    // The file is deleted before the checks, so a failed one leaves nothing behind.
    std::remove(wav.c_str());
    ASSERT_EQ(b.size(), 44u + 2 * kOneShotBytes);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own field and the tag before it, 8 bytes in all.
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(b, 16), 16u);
    EXPECT_EQ(u16(b, 20), 1u);      // PCM
    EXPECT_EQ(u16(b, 22), 1u);      // mono
    EXPECT_EQ(u32(b, 24), 22050u);  // the real rate
    // Bytes per second: 22050 frames of one 16-bit unit each.
    EXPECT_EQ(u32(b, 28), 44100u);
    EXPECT_EQ(u16(b, 32), 2u);
    EXPECT_EQ(u16(b, 34), 16u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    ASSERT_EQ(u32(b, 40), 2u * kOneShotBytes);
    for (int i = 0; i < kOneShotBytes; ++i)
        ASSERT_EQ((short)u16(b, 44 + 2 * i), oneshot_unit(i)) << "sample " << i;
}

TEST(SoundRunner, UnwritableWavPathIsRefused) {
    // Exit status 2 tells a refused start from a run that ended normally with 0.
    EXPECT_EQ(run_app("--ticks 10 --wav /nonexistent-dir/x.wav"), 2);
}

// The file takes the layout of the first frames; later frames in the other
// layout are converted (mono to both sides, stereo to the mean).
TEST(SoundRunner, WavKeepsTheFirstLayoutAndConvertsLaterFrames) {
    const short mono[2] = {100, -200};
    const short stereo[4] = {20, 40, 200, 400};
    struct Case {
        const char* name;
        bool mono_first;
        unsigned channels;
        // Mono first turns the stereo pairs into (20 + 40) / 2 = 30 and (200 + 400) / 2 = 300.
        // Stereo first writes 100 and -200 twice each.
        std::vector<short> expect;
    } cases[] = {
        {"mono first", true, 1, {100, -200, 30, 300}},
        {"stereo first", false, 2, {20, 40, 200, 400, 100, 100, -200, -200}},
    };
    for (const Case& c : cases) {
        std::string path = temp_path("layout.wav");
        ASSERT_TRUE(yxhost_wav_open(path.c_str()));
        if (c.mono_first) yxhost_wav_write(mono, 2, 1, 11025);
        // The count is in frames, so 2 covers all four stereo units.
        yxhost_wav_write(stereo, 2, 2, 11025);
        if (!c.mono_first) yxhost_wav_write(mono, 2, 1, 11025);
        // The file is read back only after the close has reported success, since the header sizes
        // depend on everything written.
        ASSERT_TRUE(yxhost_wav_close());
        std::vector<unsigned char> b = read_file(path);
        std::remove(path.c_str());
        ASSERT_EQ(b.size(), 44 + 2 * c.expect.size()) << c.name;
        EXPECT_EQ(u16(b, 22), c.channels) << c.name;
        EXPECT_EQ(u32(b, 24), 11025u) << c.name;
        EXPECT_EQ(u32(b, 40), 2 * c.expect.size()) << c.name;
        for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ((short)u16(b, 44 + 2 * i), c.expect[i]) << c.name;
    }
}

}  // namespace
