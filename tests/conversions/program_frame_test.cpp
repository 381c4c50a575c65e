// The command-line frame of the three programs, run as a user runs them:
// exit statuses, the program's name before every error line, --version,
// and the message instead of a window when there is no display.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/program_frame.h"
#include "conv_support.h"

namespace {

// The outcome of one run. status is the exit status, or -1 when the shell did not end normally;
// out and err hold the whole captured text.
struct Ran {
    int status;
    std::string out, err;
};

// Makes one shell word that is taken literally. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'. An empty string becomes '' and still counts
// as an argument.
std::string quoted(const std::string& w) {
    std::string q = "'";
    for (char c : w) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs PROGRAM from the build with ARGS; `env` is put before it (e.g.
// "-u DISPLAY"). Bounded by timeout(1) so a window that opens by mistake
// cannot hang the test.
Ran run_program(const std::string& program, const std::vector<std::string>& args, const conv::TempDir& t,
                const std::string& env = "") {
    // env stays unquoted so that the shell splits it: "-u DISPLAY" must reach env(1) as two words.
    // The program path and the arguments are quoted, so blanks in them do no harm.
    std::string cmd = "timeout 20 env " + env + " " + quoted(std::string(YX_BIN_DIR) + "/" + program);
    for (const std::string& a : args) cmd += " " + quoted(a);
    // Both capture files are overwritten by the next run, so tests can share one TempDir as long
    // as no input of theirs is called out or err.
    cmd += " >" + quoted(t.path("out")) + " 2>" + quoted(t.path("err"));
    int st = std::system(cmd.c_str());
    // A program stopped by the time limit gives 124, timeout's own status, which matches none of
    // the statuses expected below.
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, conv::read_text(t.path("out")), conv::read_text(t.path("err"))};
}

// Every line of TEXT starts with "PROGRAM: ".
void expect_prefixed(const std::string& program, const std::string& text, const std::string& what) {
    // Empty text passes without a check, so a caller that needs a message must test for one
    // itself. A final newline starts no further line: "p: a\np: b\n" is checked at 0 and 5, then
    // start is 10, the size, and the loop ends.
    std::size_t start = 0;
    while (start < text.size()) {
        EXPECT_EQ(text.compare(start, program.size() + 2, program + ": "), 0) << what << ": " << text;
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

const char* const kPrograms[] = {"assetbench", "stampwright", "packwright"};

}  // namespace

// A newline at the end adds no second line, while an empty message still gives one line with the
// name on it.
TEST(ProgramFrame, ErrorLinesPrefixEveryLine) {
    const struct {
        const char* text;
        const char* lines;
    } cases[] = {
        {"one", "p: one\n"},
        {"a\nb", "p: a\np: b\n"},
        {"a\n", "p: a\n"},
        {"", "p: \n"},
    };
    for (const auto& c : cases) EXPECT_EQ(yx::cli::error_lines("p", c.text), c.lines) << c.text;
}

TEST(ProgramFrame, NoDisplayIsAMessageNotAnAbort) {
    conv::TempDir t;
    // No display named, and a local one nobody serves.
    for (const char* env : {"-u DISPLAY", "DISPLAY=:64999.0"}) {
        for (const char* p : kPrograms) {
            // The -u options have to come before DISPLAY=..., because env(1) stops reading options
            // at the first assignment. Removing the other two variables keeps a Wayland session or
            // a preset Qt platform from standing in for the missing display.
            Ran r = run_program(p, {}, t, std::string("-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ") + env);
            EXPECT_EQ(r.status, 1) << p << " " << env;
            // The whole of stderr is compared, so extra lines from the toolkit fail the test too.
            EXPECT_EQ(r.err, std::string(p) + ": " + yx::cli::kNoDisplay + "\n");
        }
    }
}

TEST(ProgramFrame, VersionEverywhere) {
    conv::TempDir t;
    for (const char* p : kPrograms) {
        Ran r = run_program(p, {"--version"}, t);
        EXPECT_EQ(r.status, 0) << p;
        // The version macro has to be a string literal, since it is joined with its neighbours at
        // compile time.
        EXPECT_EQ(r.out, std::string(p) + " " YX_KIT_VERSION "\n");
        EXPECT_EQ(r.err, "");
    }
}

// Status 2 means the command line itself was wrong; status 1 means it was understood but the work
// failed, here on a bad or absent input file.
TEST(ProgramFrame, UsageErrorsTwoFailuresOne) {
    conv::TempDir t;
    // Ten bytes of x open as a file but hold no RIFF header, so this case fails on content where
    // the none.* cases fail on opening.
    conv::write_bytes(t.path("junk.wav"), conv::Bytes(10, 'x'));
    const struct {
        const char* program;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"assetbench", {"frobnicate"}, 2},
        {"assetbench", {"sound"}, 2},
        {"assetbench", {"sound", "export", "--bogus"}, 2},
        {"assetbench", {"sound", "export", "--medium", "disk", "a.mid", "-o", "a.sbg"}, 2},
        {"assetbench", {"image", "rotate"}, 2},
        {"assetbench", {"image", "export", "a.bmp", "-o", "a.yxg", "--frames", "1", "1"}, 2},
        {"assetbench", {"font", "export"}, 2},
        {"assetbench", {"samplerate", "--clock"}, 2},
        {"assetbench", {"card", "info"}, 2},
        {"assetbench", {"card", "frobnicate"}, 2},
        {"assetbench", {"card", "create", "--maker", "acme", "--model", "DI_4M", t.path("c.smc")}, 2},
        {"assetbench", {"sound", "info", t.path("junk.wav")}, 1},
        {"assetbench", {"sound", "info", t.path("none.mid")}, 1},
        {"assetbench", {"card", "info", "--image", t.path("none.smc")}, 1},
        {"stampwright", {"--bogus", "x"}, 2},
        {"stampwright", {"--axf", t.path("none.bin"), "-o", t.path("o.fxe")}, 1},
        {"packwright", {"frobnicate"}, 2},
        {"packwright", {"list"}, 2},
        {"packwright", {"list", t.path("none.fpk")}, 1},
    };
    for (const auto& c : cases) {
        std::string what = std::string(c.program) + " " + (c.args.empty() ? "" : c.args[0]) + " ...";
        Ran r = run_program(c.program, c.args, t);
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        // Needed beside the prefix check, which accepts empty text.
        EXPECT_FALSE(r.err.empty()) << what;
        expect_prefixed(c.program, r.err, what);
    }
}

namespace {

// An 8-bit 32 x 32 BMP with a grey palette: the smallest icon an FXE takes.
conv::Bytes icon_bmp() {
    conv::Bytes b;
    // Appends the low n bytes of v, lowest first: put(1078, 4) adds 36 04 00 00.
    auto put = [&b](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The pixels start after the file header, the info header and 256 palette entries of 4 bytes:
    // 14 + 40 + 1024 = 1078. With 1024 pixels the file has 2102 bytes.
    const std::uint32_t offset = 14 + 40 + 1024, pixels = 32 * 32;
    b.push_back('B');
    b.push_back('M');
    // File size, reserved field, pixel offset. The comma operator runs left to right, so the
    // fields land in the order written.
    put(offset + pixels, 4), put(0, 4), put(offset, 4);
    // Header size, width, height, one plane, 8 bits a pixel, no compression, image size.
    put(40, 4), put(32, 4), put(32, 4), put(1, 2), put(8, 2), put(0, 4), put(pixels, 4);
    put(0, 4), put(0, 4), put(256, 4), put(0, 4);
    // Blue, green and red are equal and the fourth byte is 0; entry 255 is FF FF FF 00.
    for (std::uint32_t i = 0; i < 256; ++i) put(i | i << 8 | i << 16, 4);
    // The cast wraps at 256, so the picture runs through the palette four times. Rows of 32 bytes
    // are already a multiple of 4 and need no padding.
    for (std::uint32_t i = 0; i < pixels; ++i) b.push_back(static_cast<std::uint8_t>(i));
    return b;
}

// A program image of 64 code bytes and 16 data bytes (header words Lc, Ld).
conv::Bytes program_image() {
    conv::Bytes b;
    const std::uint32_t base = 0x0C000000, words[7] = {0xEA000000u, base, base + 64, base + 64, 0, base + 80, 0};
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    // The seven words fill 28 bytes and the filler brings the image to 80, the same distance as
    // from base to base + 80. Change the sizes in both places together.
    b.resize(80, 0x5A);
    return b;
}

}  // namespace

// A target in a folder that does not exist: every writer says which file,
// its own words for the failure, and then why in the system's words.
TEST(ProgramFrame, CannotCreateSaysWhy) {
    conv::TempDir t;
    // The inputs are made valid so that the target is the one thing left to fail; otherwise status
    // 1 could come from reading them.
    conv::write_bytes(t.path("a.wav"), conv::make_wav(1, 8000, 8, conv::Bytes(800, 0x80)));
    conv::write_bytes(t.path("icon.bmp"), icon_bmp());
    conv::write_bytes(t.path("code.bin"), program_image());
    ASSERT_TRUE(conv::run("mkdir -p '" + t.path("src") + "' && echo hi > '" + t.path("src/a.txt") + "'"));
    const std::string missing = t.path("no-such-folder");
    const struct {
        const char* program;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"assetbench", {"sound", "export", t.path("a.wav"), "-o", missing + "/a.sef"}, "파일을 만들 수 없습니다"},
        {"assetbench", {"card", "create", "--maker", "samsung", "--model", "DI_1M", missing + "/c.smc"},
         "파일을 열 수 없었습니다"},
        {"stampwright", {"--axf", t.path("code.bin"), "--icon", t.path("icon.bmp"), "--title", "T", "-o",
                         missing + "/a.fxe"},
         "FXE 파일을 만들 수 없습니다"},
        {"packwright", {"make", "--app", "A", "--version", "1.0", "--title", "T", "--developer", "D", "--date",
                        "2026-12-20", t.path("src"), "-o", missing + "/a.fpk"},
         "대상 파일을 만들 수 없습니다"},
    };
    for (const auto& c : cases) {
        Ran r = run_program(c.program, c.args, t);
        EXPECT_EQ(r.status, 1) << c.program << "\n" << r.err;
        EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The C library's text for ENOENT.
        EXPECT_NE(r.err.find("(No such file or directory)"), std::string::npos) << r.err;
        expect_prefixed(c.program, r.err, c.program);
    }
    // Checked after all the runs: a writer may not create the missing folder on its own.
    EXPECT_FALSE(conv::exists(missing));
}
