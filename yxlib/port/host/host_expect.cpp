// Replay checks: the run's last screen against an expected PNG, pixel for
// pixel, and its sound against an expected WAV, byte for byte. A failing
// check leaves what the run made beside the expected file, so the user
// sees the difference; YX_UPDATE_EXPECTED=1 accepts the run instead.
#include "host_expect.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_gfx.h"
#include "host_sound.h"
#include "yxtypes.h"

namespace {

// Two paths set before the run select the checks, and yxhost_expect_check carries them out once
// the run is over. The screen is taken from the LCD at that moment, while the sound is read back
// from the file that yxhost_expect_wav opened, so that file must be complete before the check
// starts. Each check returns 0 or 1, and the sum is the result. A passing comparison also clears
// away the files an earlier failure left.
const int kW = YXC_LCD_WIDTH;
const int kH = YXC_LCD_HEIGHT;

std::string s_screen;  // expected PNG, empty when not checked
std::string s_wav;     // expected WAV, empty when not checked

// Only the exact value "1" switches this on; "true" or "0" leave the checks comparing.
bool updating() {
    const char* v = std::getenv("YX_UPDATE_EXPECTED");
    return v && std::strcmp(v, "1") == 0;
}

// "dir/screen.png" -> "dir/screen.actual.png"
std::string beside(const std::string& path, const char* what) {
    // A dot counts as the start of the extension only behind the last slash: "dir.v2/screen"
    // becomes "dir.v2/screen.actual", not "dir.actual.v2/screen".
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "." + what;
    return path.substr(0, dot) + "." + what + path.substr(dot);
}

// `ok` tells a file that cannot be opened from an empty one, as both give an empty string.
std::string read_bytes(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = (bool)in;
    return ok ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

// The differing pixels in red over a dimmed copy of the actual screen.
std::vector<unsigned char> difference(const std::vector<unsigned char>& actual,
                                      const std::vector<unsigned char>& expected, int& differing) {
    // Both pictures must have the same size, since `expected` is indexed by the length of
    // `actual`; check_screen compares the dimensions first.
    std::vector<unsigned char> out(actual.size());
    differing = 0;
    for (size_t i = 0; i < actual.size(); i += 3) {
        const bool same = !std::memcmp(&actual[i], &expected[i], 3);
        differing += same ? 0 : 1;
        // A matching component is quartered, so 200 becomes 50 and none exceeds 63, which keeps
        // the full red visible.
        for (int c = 0; c < 3; ++c) out[i + c] = same ? (unsigned char)(actual[i + c] / 4) : (c == 0 ? 255 : 0);
    }
    return out;
}

int check_screen() {
    std::vector<unsigned char> actual((size_t)kW * kH * 3);
    yxhost_gfx_lcd_rgb(actual.data());
    // Accepting comes before the expected PNG is read, so a missing one or one of another size can
    // be replaced too.
    if (updating()) {
        if (yxhost_png_write_rgb(s_screen.c_str(), kW, kH, actual.data()) == 0) {
            std::fprintf(stderr, "yxrun: accepted this screen as '%s'\n", s_screen.c_str());
            return 0;
        }
        std::fprintf(stderr, "yxrun: cannot write '%s': %s\n", s_screen.c_str(), std::strerror(errno));
        return 1;
    }
    const std::string actual_path = beside(s_screen, "actual");
    std::vector<unsigned char> expected;
    int w = 0, h = 0;
    // A PNG of the wrong size is handled like a missing one, because difference() could not index
    // it.
    if (yxhost_png_read_rgb(s_screen.c_str(), &w, &h, expected) != 0 || w != kW || h != kH) {
        yxhost_png_write_rgb(actual_path.c_str(), kW, kH, actual.data());
        std::fprintf(stderr,
                     "yxrun: no expected screen in '%s' (a %d x %d PNG); the run's screen is '%s' "
                     "(YX_UPDATE_EXPECTED=1 accepts it)\n",
                     s_screen.c_str(), kW, kH, actual_path.c_str());
        return 1;
    }
    int differing = 0;
    const std::vector<unsigned char> diff = difference(actual, expected, differing);
    if (differing == 0) {
        std::remove(actual_path.c_str());
        std::remove(beside(s_screen, "diff").c_str());
        return 0;
    }
    const std::string diff_path = beside(s_screen, "diff");
    yxhost_png_write_rgb(actual_path.c_str(), kW, kH, actual.data());
    yxhost_png_write_rgb(diff_path.c_str(), kW, kH, diff.data());
    std::fprintf(stderr,
                 "yxrun: the screen differs from '%s' in %d pixels: the run's screen is '%s', the "
                 "differing pixels are red in '%s' (YX_UPDATE_EXPECTED=1 accepts the new screen)\n",
                 s_screen.c_str(), differing, actual_path.c_str(), diff_path.c_str());
    return 1;
}

int check_wav() {
    const std::string actual_path = beside(s_wav, "actual");
    bool have_actual = false, have_expected = false;
    const std::string actual = read_bytes(actual_path, have_actual);
    if (!have_actual) return 1;  // the sound file's own failure was reported
    if (updating()) {
        // beside() changes only the file name, so both paths lie in one folder and the rename
        // replaces the old expected file without copying.
        if (std::rename(actual_path.c_str(), s_wav.c_str()) == 0) {
            std::fprintf(stderr, "yxrun: accepted this sound as '%s'\n", s_wav.c_str());
            return 0;
        }
        std::fprintf(stderr, "yxrun: cannot write '%s': %s\n", s_wav.c_str(), std::strerror(errno));
        return 1;
    }
    const std::string expected = read_bytes(s_wav, have_expected);
    // Without have_expected, a missing expected file would equal an empty recording and pass.
    if (have_expected && expected == actual) {
        std::remove(actual_path.c_str());
        return 0;
    }
    if (!have_expected)
        std::fprintf(stderr, "yxrun: no expected sound in '%s'; the run's sound is '%s' (YX_UPDATE_EXPECTED=1 accepts it)\n",
                     s_wav.c_str(), actual_path.c_str());
    else
        std::fprintf(stderr, "yxrun: the sound differs from '%s' (%zu bytes, the run's %zu): the run's sound is '%s'\n",
                     s_wav.c_str(), expected.size(), actual.size(), actual_path.c_str());
    return 1;
}

}  // namespace

void yxhost_expect_screen(const char* png_path) { s_screen = png_path ? png_path : ""; }

// Call this before the run makes sound, as it opens the recording. An empty path opens nothing and
// counts as success.
bool yxhost_expect_wav(const char* wav_path) {
    s_wav = wav_path ? wav_path : "";
    return s_wav.empty() || yxhost_sound_wav_open(beside(s_wav, "actual").c_str());
}

// The second check runs even when the first fails, so one run reports both differences.
int yxhost_expect_check(void) {
    int failed = 0;
    if (!s_screen.empty()) failed += check_screen();
    if (!s_wav.empty()) failed += check_wav();
    return failed;
}
