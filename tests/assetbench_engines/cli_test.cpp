/*
 * Drives the image, gxf and samplerate command families inside the test process and checks exit
 * status, both output streams and the files left behind. run() looks up the first word among the
 * registered commands and passes the rest on, capturing the streams around that one call. The
 * CliTest fixture prepares a scratch folder with a gray palette and a 20 x 12 picture, and the
 * expected frame data comes from the fx reference functions instead of the exporter. Some steps
 * depend on their order, because a setting or file made by one run decides what the next should
 * do.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "cli/command.h"
#include "fixtures.h"
#include "settings/settings_store.h"

namespace {

// Runs a registered family as main() would; keeps what went to stderr.
struct Outcome {
    int status;
    std::string err;
    std::string out;
};

// The first family whose name equals words[0] is run, so words must not be empty. Both captures
// are ended before returning, because gtest allows one open capture per stream. An unknown family
// records a test failure as well as giving -1, since -1 alone would satisfy the checks that just
// expect a non-zero status.
Outcome run(const std::vector<std::string>& words) {
    for (const ab::Command& c : ab::commands()) {
        if (words[0] != c.family) continue;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        int status = c.run(std::vector<std::string>(words.begin() + 1, words.end()));
        std::string out = testing::internal::GetCapturedStdout();
        return {status, testing::internal::GetCapturedStderr(), out};
    }
    ADD_FAILURE() << "no family " << words[0];
    return {-1, {}, {}};
}

class CliTest : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME points into the scratch folder so that a test starts without registered
    // settings. The picture has 30 colours because up to 16 would come out as a 4-bit BMP, while
    // the info test expects 8 bits. A failed ASSERT here makes gtest skip the test body.
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
        fx::write_palette(dir_.file("std.act"), fx::gray_palette());
        pic_ = fx::pattern_picture(20, 12, 30);
        ASSERT_TRUE(fx::make_picture(pic_, "BMP3", dir_.file("p.bmp")));
    }
    // Maps the pixels, top row first, to palette entries with the reference search, giving the
    // index picture that reference_words() takes. The program's own colour matching is not used,
    // so an error there shows up as a mismatch.
    std::vector<std::uint8_t> gray_indices() const {
        std::vector<std::uint8_t> out;
        for (const fx::Rgb& c : pic_.pixels) out.push_back(fx::reference_nearest(fx::gray_palette(), c));
        return out;
    }
    fx::ScratchDir dir_;
    fx::Picture pic_;
};

TEST_F(CliTest, ImageInfoTellsKindSizeAndDepth) {
    Outcome o = run({"image", "info", dir_.file("p.bmp")});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("kind: BMP"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("size: 20 x 12"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("bits: 8"), std::string::npos) << o.out;
    o = run({"image", "info", dir_.file("none.pcx")});
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find("파일을 열 수 없습니다"), std::string::npos);
}

TEST_F(CliTest, ExportCutsFramesAsAsked) {
    // Two frames of 10 fill the width of 20, and the offset of 2 plus two frames of 5 fills the
    // height of 12, so the grid ends exactly at the picture's edges. The total of 3 leaves the
    // fourth cell out.
    Outcome o = run({"image", "export", "--palette", dir_.file("std.act"), "--frames", "2", "2", "3",
                     "--offset", "0", "2", "--frame-size", "10", "5", dir_.file("p.bmp"), "-o",
                     dir_.file("g.yxg")});
    ASSERT_EQ(o.status, 0) << o.err;
    yx::FrameSettings f;
    f.x_frames = 2, f.y_frames = 2, f.total = 3, f.y_offset = 2, f.frame_width = 10, f.frame_height = 5;
    fx::Bytes file = fx::read_file(dir_.file("g.yxg"));
    // The column words start after an 8-byte header, which the reference does not produce.
    EXPECT_EQ(fx::Bytes(file.begin() + 8, file.end()), fx::reference_words(gray_indices(), 20, 12, f));
}

TEST_F(CliTest, ExportDefaultsAndThePaletteSetting) {
    // Without --palette the registered standard palette is used.
    EXPECT_NE(run({"image", "export", dir_.file("p.bmp"), "-o", dir_.file("a.yxg")}).status, 0);
    // Must come after the failing run above, which relies on no palette being registered yet.
    yx::SettingsStore().write("etc", "paldft", dir_.file("std.act"));
    Outcome o = run({"image", "export", "--text", dir_.file("p.bmp"), "-o", dir_.file("a.txt")});
    ASSERT_EQ(o.status, 0) << o.err;
    fx::Bytes text = fx::read_file(dir_.file("a.txt"));
    // With position 0, rfind can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(std::string(text.begin(), text.end()).rfind("/*frame = 1, width=20, height=12*/\r\n", 0), 0u);
}

TEST_F(CliTest, ExportRefusals) {
    struct Case {
        std::vector<std::string> extra;
        const char* err;
    };
    // The limits follow from the 20 x 12 picture: a 2 x 1 grid has 2 cells, so a total of 3 is
    // refused, and a width of 21 is one pixel too many. The last three are faults in the options
    // themselves.
    const Case cases[] = {
        {{"--frames", "2", "1", "3"}, "전체 프레임 수는"},
        {{"--frame-size", "21", "12"}, "프레임 설정이 그림의 범위를 벗어납니다"},
        {{"--frame-size", "0", "12"}, "프레임의 크기와 개수는 1 이상이어야 합니다"},
        {{"--offset", "x", "0"}, "--offset"},
        {{"--frames", "1"}, "--frames needs 3"},
        {{"--bogus"}, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"image", "export", "--palette", dir_.file("std.act"),
                                          dir_.file("p.bmp"), "-o", dir_.file("bad.yxg")};
        // The extra words go last, so --frames 1 runs out of values at the end of the command
        // line.
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        Outcome o = run(words);
        EXPECT_NE(o.status, 0) << c.err;
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
        // The cases share this target, so a file left by one would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists(dir_.file("bad.yxg"))) << c.err;
    }
}

// Neither the picture nor the palette is written over, whatever -o names;
// both stay as they were.
TEST_F(CliTest, ExportNeverWritesOverItsInputs) {
    ASSERT_TRUE(fx::make_picture(pic_, "PCX", dir_.file("p.pcx")));
    const fx::Bytes palette = fx::read_file(dir_.file("std.act"));
    for (const char* picture : {"p.bmp", "p.pcx"}) {
        // Read before either target is tried and compared after both, so a change made by either
        // run is seen.
        const fx::Bytes before = fx::read_file(dir_.file(picture));
        for (const std::string& target : {dir_.file("std.act"), dir_.file(picture)}) {
            Outcome o = run({"image", "export", "--palette", dir_.file("std.act"), dir_.file(picture), "-o", target});
            EXPECT_NE(o.status, 0) << picture << " -o " << target;
            EXPECT_NE(o.err.find("원본 파일에는 저장할 수 없습니다"), std::string::npos) << o.err;
        }
        EXPECT_EQ(fx::read_file(dir_.file(picture)), before) << picture;
        EXPECT_EQ(fx::read_file(dir_.file("std.act")), palette) << picture;
    }
}

// Several inputs go into one folder in one run, each under its export name;
// names that would meet stop the run before anything is written, and a
// picture that cannot be exported is reported while the others are.
TEST_F(CliTest, ExportOfSeveralPicturesIntoAFolder) {
    const std::string out = dir_.file("out");
    std::filesystem::create_directory(out);
    ASSERT_TRUE(fx::make_picture(pic_, "PCX", dir_.file("second.pcx")));
    const std::string pal = dir_.file("std.act");
    Outcome o = run({"image", "export", "--palette", pal, dir_.file("p.bmp"), dir_.file("second.pcx"), "-o", out});
    ASSERT_EQ(o.status, 0) << o.err;
    const fx::Bytes a = fx::read_file(out + "/p.yxg"), b = fx::read_file(out + "/second.yxg");
    // Guards the begin() + 8 below, which needs a file longer than its header.
    ASSERT_GT(a.size(), 8u);
    EXPECT_EQ(fx::Bytes(a.begin() + 8, a.end()),
              fx::reference_words(gray_indices(), 20, 12, yx::FrameSettings::whole(20, 12)));
    EXPECT_EQ(a, b);  // the same picture in either form

    struct Case {
        const char* what;
        std::vector<std::string> inputs;
        std::string target;
        const char* err;
        std::vector<const char*> written;
    };
    ASSERT_TRUE(fx::make_picture(pic_, "BMP3", dir_.file("longname1.bmp")));
    ASSERT_TRUE(fx::make_picture(pic_, "BMP3", dir_.file("longname2.bmp")));
    std::filesystem::create_directory(dir_.file("fresh"));
    // The order matters: two cases use the folder fresh, and the first must leave it empty before
    // the last puts p.yxg there. Both long names are cut to their first 8 characters, longname,
    // which is the clash. In the last case the missing file comes first, so the run has to carry
    // on past a failure to reach p.bmp.
    const Case cases[] = {
        {"same export name", {dir_.file("longname1.bmp"), dir_.file("longname2.bmp")}, dir_.file("fresh"),
         "would both be exported as", {}},
        {"not a folder", {dir_.file("p.bmp"), dir_.file("second.pcx")}, dir_.file("none"), "not a folder", {}},
        {"one missing", {dir_.file("gone.bmp"), dir_.file("p.bmp")}, dir_.file("fresh"), "gone.bmp", {"p.yxg"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"image", "export", "--palette", pal};
        words.insert(words.end(), c.inputs.begin(), c.inputs.end());
        words.insert(words.end(), {"-o", c.target});
        Outcome r = run(words);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
        size_t files = 0;
        // A target that is no folder counts as 0 files; iterating over it would throw.
        if (std::filesystem::is_directory(c.target))
            for (auto& e : std::filesystem::directory_iterator(c.target)) files += e.is_regular_file();
        EXPECT_EQ(files, c.written.size()) << c.what;
        for (const char* w : c.written) EXPECT_TRUE(std::filesystem::exists(c.target + "/" + w)) << c.what;
    }
}

TEST_F(CliTest, GxfBuildsAndChecksInOrder) {
    fx::write_text(dir_.file("a.axf"), std::string(50, 'a'));
    ASSERT_TRUE(fx::make_picture(fx::pattern_picture(32, 32, 40), "BMP3", dir_.file("i.bmp")));
    Outcome o = run({"gxf", "--title", "Demo", "--axf", dir_.file("a.axf"), "--icon", dir_.file("i.bmp"),
                     "-o", dir_.file("demo")});
    ASSERT_EQ(o.status, 0) << o.err;
    // The output is 1580 bytes plus the 50 of the AXF file, 1630 in all.
    EXPECT_EQ(std::filesystem::file_size(dir_.file("demo.gxf")), 1580u + 50u);
    // The appended extension is told, naming the file written; a name that
    // has it already is taken as it is, without a word.
    EXPECT_EQ(o.err, "assetbench: 이름에 .gxf를 붙여 " + dir_.file("demo.gxf") + "에 저장했습니다\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("demo")));
    o = run({"gxf", "--title", "Demo", "--axf", dir_.file("a.axf"), "--icon", dir_.file("i.bmp"), "-o",
             dir_.file("two.GXF")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(std::filesystem::file_size(dir_.file("two.GXF")), 1580u + 50u);

    struct Case {
        std::vector<std::string> words;
        const char* err;
    };
    // A title of blanks counts as missing, p.bmp is 20 x 12 instead of 32 x 32, and ninechars has
    // 9 characters against a limit of 8. The last text spans two lines, so it also checks that the
    // second starts with the program name.
    const Case cases[] = {
        {{"gxf", "--title", "  ", "--axf", dir_.file("a.axf"), "-o", dir_.file("x")}, "제목이 누락되었습니다"},
        {{"gxf", "--title", "T", "--axf", dir_.file("none.axf"), "-o", dir_.file("x")}, "AXF 파일을 찾을 수 없습니다"},
        {{"gxf", "--title", "T", "--axf", dir_.file("a.axf"), "--icon", dir_.file("p.bmp"), "-o", dir_.file("x")},
         "아이콘 파일의 크기는 32 x 32 이어야 합니다"},
        {{"gxf", "--title", "T", "--axf", dir_.file("a.axf"), "-o", dir_.file("ninechars")}, "최대 8자"},
        // A target that cannot be made says so, with the system's reason.
        {{"gxf", "--title", "T", "--axf", dir_.file("a.axf"), "-o", dir_.file("nodir/x.gxf")},
         "파일을 만들 수 없습니다\nassetbench: (No such file or directory)"},
    };
    for (const Case& c : cases) {
        Outcome bad = run(c.words);
        EXPECT_NE(bad.status, 0) << c.err;
        EXPECT_NE(bad.err.find(c.err), std::string::npos) << bad.err;
    }
    // The path includes .gxf because the extension would have been appended to the typed name.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("ninechars.gxf")));
}

TEST_F(CliTest, SampleRate) {
    // Stdout is compared whole, so nothing but the rate and a newline may be printed.
    Outcome o = run({"samplerate", "--clock", "40", "--entry", "PCM_S11"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "11160 Hz\n");
    EXPECT_NE(run({"samplerate", "--clock", "-1"}).status, 0);
    EXPECT_NE(run({"samplerate", "--clock", "40", "--entry", "PCM_X"}).status, 0);
}

}  // namespace

// A file that is no picture is named as such; a picture under another
// extension is read by its first bytes.
TEST_F(CliTest, ImageInfoOfOtherFiles) {
    std::filesystem::copy_file(dir_.file("p.bmp"), dir_.file("p.img"));
    const struct {
        std::string path;
        int status;
        std::string text;  // in stdout on success, stderr on failure
    } cases[] = {
        {dir_.file("std.act"), 1, "assetbench: " + dir_.file("std.act") + ": BMP나 PCX 그림 파일이 아닙니다\n"},
        {dir_.file("p.img"), 0, "kind: BMP\nsize: 20 x 12\n"},
        {dir_.file("none.xyz"), 1, "assetbench: " + dir_.file("none.xyz") + " \nassetbench: 파일을 열지 못했습니다\n"},
    };
    for (const auto& c : cases) {
        Outcome o = run({"image", "info", c.path});
        EXPECT_EQ(o.status, c.status) << c.path;
        // Success is compared by prefix, because info prints further lines after the size; an
        // error must match in full.
        if (c.status == 0) {
            EXPECT_EQ(o.out.rfind(c.text, 0), 0u) << o.out;
        } else {
            EXPECT_EQ(o.err, c.text);
        }
    }
    // The palette file is passed as the picture too, so the palette loads and the refusal concerns
    // the picture.
    Outcome o = run({"image", "export", "--palette", dir_.file("std.act"), dir_.file("std.act"), "-o",
                     dir_.file("x.yxg")});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("BMP나 PCX 그림 파일이 아닙니다"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("x.yxg")));
}

TEST_F(CliTest, QuantizeTakesPicturesOfOtherDepths) {
    ASSERT_TRUE(fx::make_picture(pic_, "BMP24", dir_.file("t.bmp")));
    // Shared by both export runs, so --quantize is the one difference between refusal and success.
    const std::vector<std::string> base{"image", "export", "--palette", dir_.file("std.act"), dir_.file("t.bmp"), "-o",
                                        dir_.file("t.yxg")};
    Outcome o = run(base);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.rfind("assetbench: 8bit 비트맵이 아닙니다\nassetbench: 24-bit BMP: --quantize", 0), 0u) << o.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("t.yxg")));
    o = run({"image", "info", dir_.file("t.bmp")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("bits: 24\npalette: 0 colours"), std::string::npos) << o.out;
    std::vector<std::string> quantized = base;
    quantized.insert(quantized.begin() + 2, "--quantize");
    o = run(quantized);
    ASSERT_EQ(o.status, 0) << o.err;
    fx::Bytes file = fx::read_file(dir_.file("t.yxg"));
    // Each pixel goes to the same nearest entry as in the 8-bit picture, so the expected words do
    // not depend on the source's depth.
    EXPECT_EQ(fx::Bytes(file.begin() + 8, file.end()),
              fx::reference_words(gray_indices(), 20, 12, yx::FrameSettings::whole(20, 12)));
}
