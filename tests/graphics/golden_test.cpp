// Golden test through the runner: the screenshot and frame files of a
// known application, checked at chosen pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch_file.h"
namespace {

namespace fs = std::filesystem;

// Runs GOLDEN_APP through the shell in a fresh temporary folder, then decodes the PNG files it
// leaves there and compares pixels. The fixture owns the folder: SetUp creates it and TearDown
// removes it with all output. read_png fills a Picture with packed RGB rows, top row first, which
// the tests probe by coordinate.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    std::vector<unsigned> px(int x, int y) const {
        const unsigned char* p = &rgb[((size_t)y * w + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

bool read_png(const fs::path& path, Picture& out) {
    png_image img{};
    // libpng rejects the struct unless the version is set before reading begins.
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    // Chosen between the two read calls: the header has supplied the size, and the pixels are then
    // converted to 8-bit RGB. PNG_IMAGE_SIZE depends on it too, giving 320 * 240 * 3 = 230400
    // bytes for a full screen.
    img.format = PNG_FORMAT_RGB;
    out.w = (int)img.width;
    out.h = (int)img.height;
    out.rgb.resize(PNG_IMAGE_SIZE(img));
    bool ok = png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok;
}

class Golden : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        std::string tmpl = yxtest::scratch_dir() + "/yxgolden.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    int run(const std::string& args) {
        std::string cmd = std::string("'") + GOLDEN_APP + "' " + args + " >/dev/null 2>&1";
        return std::system(cmd.c_str());
    }
};

TEST_F(Golden, ScreenshotShowsTheLastFrame) {
    fs::path shot = dir / "shot.png";
    ASSERT_EQ(run("--screenshot '" + shot.string() + "' --frames '" + (dir / "frames").string() + "'"), 0);
    Picture p;
    ASSERT_TRUE(read_png(shot, p));
    ASSERT_EQ(p.w, 320);
    ASSERT_EQ(p.h, 240);
    const std::vector<unsigned> ink = {165, 82, 41};  // 5-bit (20, 10, 5) widened
    const std::vector<unsigned> black = {0, 0, 0};
    struct Probe {
        int x, y;
        bool inked;
    };
    const Probe probes[] = {
        // 'X' at pen 10, two rows below the English top 20: 10..17 x 22..29.
        {10, 22, true}, {17, 29, true}, {9, 22, false}, {10, 21, false}, {18, 30, false},
        // 가 at 18, top 20: the initial's left half, the vowel's column 6.
        {18, 20, true}, {21, 27, true}, {22, 24, false}, {24, 20, true}, {24, 27, true}, {25, 24, false},
        // 'L' at 26: left column and bottom row.
        {26, 22, true}, {26, 29, true}, {33, 29, true}, {30, 25, false}, {34, 29, false},
        // The first frame's green box is gone.
        {0, 0, false}, {4, 4, false},
    };
    for (const Probe& pr : probes)
        EXPECT_EQ(p.px(pr.x, pr.y), pr.inked ? ink : black) << pr.x << "," << pr.y;

    std::vector<fs::path> frames;  // named by tick: in the order shown
    for (const auto& e : fs::directory_iterator(dir / "frames")) frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    ASSERT_EQ(frames.size(), 2u);
    Picture first;
    ASSERT_TRUE(read_png(frames[0], first));
    EXPECT_EQ(first.px(4, 4), (std::vector<unsigned>{0, 255, 0}));
    EXPECT_EQ(first.px(5, 5), black);
    Picture second;
    ASSERT_TRUE(read_png(frames[1], second));
    EXPECT_EQ(second.rgb, p.rgb);
    EXPECT_FALSE(fs::exists(dir / "frames" / "frame000003.png"));
}

TEST_F(Golden, UnusableFramesFolderIsRefused) {
    fs::path file = dir / "plain";
    { FILE* f = fopen(file.c_str(), "w"); fclose(f); }
    // A plain file stands where the frames folder should go, and the run must report failure.
    EXPECT_NE(run("--frames '" + file.string() + "'"), 0);
}

}  // namespace
