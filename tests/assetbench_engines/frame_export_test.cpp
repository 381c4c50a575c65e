/*
 * Checks how an index picture is cut into frames and written as column words, in binary and as C
 * array text, and how the nearest palette entry is chosen. make_indices() builds a picture in two
 * row orders: the exporter reads the padded bottom-up buffer through view(), while the expected
 * bytes are worked out from the top-down copy. Most export tests call FrameExport directly and
 * collect its output in a string; two go through write_image_file() to look at the target file
 * itself.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "fixtures.h"
#include "image/frame_export.h"
#include "image/palette.h"

namespace {

// An index picture (top row first) and its buffer form (bottom row first,
// padded rows) as the readers hold it.
struct IndexPicture {
    int width, height;
    std::vector<std::uint8_t> top_first;
    std::vector<std::uint8_t> rows;
    // The view is built from a pointer into rows, so the picture must outlive it and rows must not
    // be resized meanwhile.
    yx::PixelRows view() const {
        return {rows.data(), rows.size(), width, height, yx::row_stride(width)};
    }
};

IndexPicture make_indices(int w, int h) {
    IndexPicture p{w, h, {}, {}};
    int stride = yx::row_stride(w);
    p.rows.assign(static_cast<std::size_t>(stride) * h, 0xEE);  // padding must never show
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Steps of 7 across and 13 down make swapped axes or a shifted origin visible. The
            // cast wraps past 255: in the 33 x 7 picture the last pixel is 32 * 7 + 6 * 13 + 1 =
            // 303, stored as 47.
            std::uint8_t v = static_cast<std::uint8_t>(x * 7 + y * 13 + 1);
            p.top_first.push_back(v);
            // Flips the rows: with h = 6, picture row 0 lands in buffer row 5.
            p.rows[(h - 1 - y) * stride + x] = v;
        }
    return p;
}

// Arguments are grid columns and rows, cells to write, origin and frame size. So frames(3, 2, 5,
// 2, 1, 9, 4) takes the first 5 cells of a 3 x 2 grid that starts at x 2, y 1, with cells of 9 x
// 4.
yx::FrameSettings frames(int xf, int yf, int total, int xo, int yo, int fw, int fh) {
    yx::FrameSettings f;
    f.x_frames = static_cast<std::int16_t>(xf);
    f.y_frames = static_cast<std::int16_t>(yf);
    f.total = static_cast<std::int16_t>(total);
    f.x_offset = static_cast<std::int16_t>(xo);
    f.y_offset = static_cast<std::int16_t>(yo);
    f.frame_width = static_cast<std::int16_t>(fw);
    f.frame_height = static_cast<std::int16_t>(fh);
    return f;
}

struct GridCase {
    const char* what;
    int width, height;
    yx::FrameSettings f;
};

TEST(FrameExport, BinaryWordsMatchTheReferenceLayout) {
    // A column's height is rounded up to whole 4-byte words. Height 7 takes 8 bytes, so 33 columns
    // give 264, and the case with 5 frames gives 5 * 9 * 4 = 180.
    const GridCase cases[] = {
        {"whole odd-width picture", 33, 7, frames(1, 1, 1, 0, 0, 33, 7)},
        {"frame height 6: second word half empty", 5, 6, frames(1, 1, 1, 0, 0, 5, 6)},
        {"grid 3x2 stopping at total 5, offsets", 30, 9, frames(3, 2, 5, 2, 1, 9, 4)},
        {"grid 2x3, total from all rows", 16, 16, frames(2, 3, 6, 0, 1, 8, 5)},
        {"one column of one pixel", 1, 1, frames(1, 1, 1, 0, 0, 1, 1)},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.what);
        IndexPicture pic = make_indices(c.width, c.height);
        yx::FrameExport job("x.yxg", yx::OutputForm::Binary, c.width, c.height, c.f);
        ASSERT_EQ(job.check(), "");
        std::string out;
        std::size_t n = job.run(out, pic.view(), nullptr);
        fx::Bytes want = fx::reference_words(pic.top_first, c.width, c.height, c.f);
        EXPECT_EQ(n, want.size());
        EXPECT_EQ(fx::Bytes(out.begin(), out.end()), want);
    }
}

TEST(FrameExport, FirstWordHoldsTheBottomRowInItsLowByte) {
    IndexPicture pic = make_indices(2, 6);
    std::string out;
    yx::FrameExport("p.yxg", yx::OutputForm::Binary, 2, 6, frames(1, 1, 1, 0, 0, 2, 6))
        .run(out, pic.view(), nullptr);
    ASSERT_EQ(out.size(), 16u);
    // Column 0: rows 5, 4, 3, 2 then 1, 0 and two zero bytes.
    const int rows[] = {5, 4, 3, 2, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(std::uint8_t(out[i]), pic.top_first[rows[i] * 2]) << i;
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(out[7], 0);
}

// Renders a picture of zeros, so the tests below can spell out the layout without working out
// words. The default target yields the array name pic.
std::string text_of(int w, int h, const yx::FrameSettings& f, const char* target = "d/pic.txt") {
    IndexPicture pic = make_indices(w, h);
    for (std::size_t i = 0; i < pic.rows.size(); ++i) pic.rows[i] = 0;  // all words 0
    std::string out;
    yx::FrameExport(target, yx::OutputForm::Text, w, h, f).run(out, pic.view(), nullptr);
    return out;
}

TEST(FrameExport, TextFormOfOneFrame) {
    // The dimensions are columns and words per column; 6 rows need 2 words. A single frame gets no
    // dimension of its own.
    EXPECT_EQ(text_of(2, 6, frames(1, 1, 1, 0, 0, 2, 6)),
              "/*frame = 1, width=2, height=6*/\r\n"
              "const unsigned int pic[2][2] = {\r\n"
              "{0x00000000,0x00000000},\r\n"
              "{0x00000000,0x00000000}};");
}

TEST(FrameExport, TextFormOfSeveralFrames) {
    // With several frames, their count becomes the first dimension and the braces nest one level
    // deeper.
    EXPECT_EQ(text_of(2, 4, frames(2, 1, 2, 0, 0, 1, 4)),
              "/*frame = 2, width=1, height=4*/\r\n"
              "const unsigned int pic[2][1][1] = {\r\n"
              "{{0x00000000}},\r\n"
              "{{0x00000000}}};");
    EXPECT_EQ(text_of(2, 4, frames(1, 2, 2, 0, 0, 2, 2)),
              "/*frame = 2, width=2, height=2*/\r\n"
              "const unsigned int pic[2][2][1] = {\r\n"
              "{{0x00000000},\r\n {0x00000000}},\r\n"
              "{{0x00000000},\r\n {0x00000000}}};");
}

TEST(FrameExport, TextLinesBreakAfterEveryTenthWordOfAColumn) {
    // Of 12 words, ten stand on the first line and two after the break, indented by one space.
    // With 11 words in two frames, one is left over and the deeper nesting indents it by two.
    std::string one = text_of(1, 48, frames(1, 1, 1, 0, 0, 1, 48));  // 12 words
    std::string w = "0x00000000";
    EXPECT_NE(one.find(w + "," + w + ",\r\n " + w + "," + w + "}};"), std::string::npos) << one;
    std::string two = text_of(2, 44, frames(2, 1, 2, 0, 0, 1, 44));  // 11 words a column
    EXPECT_NE(two.find(w + ",\r\n  " + w + "}},\r\n{{"), std::string::npos) << two;
}

TEST(FrameExport, TextWordsAreUpperCaseHex) {
    IndexPicture pic = make_indices(1, 4);
    std::string out;
    yx::FrameExport("a", yx::OutputForm::Text, 1, 4, frames(1, 1, 1, 0, 0, 1, 4))
        .run(out, pic.view(), nullptr);
    char word[16];
    // The word is printed as a number, so the top row, held in the highest byte, comes first. The
    // pixels 1, 14, 27 and 40 give 0x010E1B28, whose letters show the case.
    std::snprintf(word, sizeof word, "0x%02X%02X%02X%02X", pic.top_first[0], pic.top_first[1],
                  pic.top_first[2], pic.top_first[3]);
    EXPECT_NE(out.find(std::string("{") + word + "}};"), std::string::npos) << out;
}

TEST(FrameExport, ArrayNameIsTheFileNameBeforeItsFirstDotAsAnIdentifier) {
    // Dots in folder names do not count: /a.b/c gives c. A leading digit gets an underscore in
    // front, and a space, hyphen or dollar sign is replaced by one.
    const std::pair<const char*, const char*> cases[] = {
        {"/x/my.img.txt", "my"}, {"/x/pic.txt", "pic"}, {"plain", "plain"}, {"/a.b/c", "c"},
        {"/x/Hero_2.txt", "Hero_2"}, {"/x/9 bad-name.txt", "_9_bad_name"}, {"/x/7.txt", "_7"},
        {"/x/a$b.txt", "a_b"},
        // A character outside ASCII is its code page 949 bytes in hex (its
        // UTF-8 bytes when the console has no such character), so two
        // Korean names never share one array name.
        {"/x/그림a.txt", "_B1D7_B8B2a"}, {"/x/나무.txt", "_B3AA_B9AB"}, {"/x/나비.txt", "_B3AA_BAF1"},
        {"/x/caf\xC3\xA9.txt", "caf_C3A9"}, {"/x/7그림.txt", "_7_B1D7_B8B2"}};
    for (auto [target, name] : cases) EXPECT_EQ(yx::FrameExport::array_name(target), name) << target;
}

TEST(FrameExport, RefusesJobsThatDoNotFitThePicture) {
    // In the grid cases the sums pass the limit of 10: 3 * 4 = 12 across, 1 + 10 = 11 with the
    // offset, 2 * 6 = 12 down. A total of 5 exceeds the 4 cells of a 2 x 2 grid.
    const GridCase bad[] = {
        {"zero frame width", 10, 10, frames(1, 1, 1, 0, 0, 0, 10)},
        {"negative frame height", 10, 10, frames(1, 1, 1, 0, 0, 10, -2)},
        {"zero frame count", 10, 10, frames(0, 1, 1, 0, 0, 5, 5)},
        {"total 0", 10, 10, frames(1, 1, 0, 0, 0, 5, 5)},
        {"total above the grid", 10, 10, frames(2, 2, 5, 0, 0, 5, 5)},
        {"grid wider than the picture", 10, 10, frames(3, 1, 3, 0, 0, 4, 4)},
        {"offset pushes the frame out", 10, 10, frames(1, 1, 1, 1, 0, 10, 10)},
        {"negative offset", 10, 10, frames(1, 1, 1, -1, 0, 5, 5)},
        {"second grid row below the picture", 10, 10, frames(1, 2, 2, 0, 0, 10, 6)},
    };
    for (const GridCase& c : bad) {
        SCOPED_TRACE(c.what);
        yx::FrameExport job("x", yx::OutputForm::Binary, c.width, c.height, c.f);
        EXPECT_NE(job.check(), "");
        IndexPicture pic = make_indices(c.width, c.height);
        std::string out;
        // run() refuses by itself and leaves out empty, so a caller that skips check() gets no
        // partial data.
        EXPECT_EQ(job.run(out, pic.view(), nullptr), 0u);
        EXPECT_TRUE(out.empty());
    }
    // Frames beyond `total` need not fit: only written frames count.
    yx::FrameExport ok("x", yx::OutputForm::Binary, 10, 10, frames(3, 3, 2, 0, 0, 5, 10));
    // The two written cells end at x = 10; the third column would need 15.
    EXPECT_EQ(ok.check(), "");
}

TEST(FrameExport, RefusedJobCreatesNoTarget) {
    fx::ScratchDir dir;
    IndexPicture pic = make_indices(4, 4);
    yx::ExportResult r = yx::write_image_file(dir.file("t.yxg"), yx::OutputForm::Binary,
                                              pic.view(), frames(1, 1, 1, 0, 0, 8, 8), nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error, "");
    EXPECT_TRUE(fx::read_file(dir.file("t.yxg")).empty());
}

TEST(FrameExport, BinaryFileOfOne32x32FrameHoldsN1024) {
    fx::ScratchDir dir;
    IndexPicture pic = make_indices(32, 32);
    yx::ExportResult r = yx::write_image_file(dir.file("t.yxg"), yx::OutputForm::Binary, pic.view(),
                                              yx::FrameSettings::whole(32, 32), nullptr);
    ASSERT_TRUE(r.ok);
    fx::Bytes file = fx::read_file(dir.file("t.yxg"));
    // 32 columns of 8 words make 1024 bytes. The 8 before them are a four-character tag, trailing
    // space included, and a little-endian count that leaves out the header.
    ASSERT_EQ(file.size(), 8u + 1024u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "yxg ");
    EXPECT_EQ(fx::le32(file, 4), 1024u);
}

class CountingProgress : public yx::Progress {
public:
    void set_range(std::int64_t lo, std::int64_t hi) override { lo_ = lo, hi_ = hi; }
    // Positions may repeat but must not go back.
    void set_pos(std::int64_t pos) override {
        EXPECT_GE(pos, last_);
        last_ = pos;
        ++calls_;
    }
    // The range starts at -1, so one that was never set cannot pass for a range from 0.
    std::int64_t lo_ = -1, hi_ = -1, last_ = 0;
    int calls_ = 0;
};

TEST(FrameExport, ProgressRunsOverHalfTheWordBytes) {
    IndexPicture pic = make_indices(64, 64);
    CountingProgress progress;
    std::string out;
    yx::FrameExport("x", yx::OutputForm::Binary, 64, 64, yx::FrameSettings::whole(64, 64))
        .run(out, pic.view(), &progress);
    EXPECT_EQ(progress.lo_, 0);
    EXPECT_EQ(progress.hi_, 64 * 64 / 2);
    EXPECT_EQ(progress.last_, 64 * 64 / 2);
    // The 4096 bytes are 1024 words, so a call for each word would go far past this limit.
    EXPECT_LE(progress.calls_, 110);  // paced, not once a word
}

TEST(NearestColour, HighestIndexWinsTiesAndExactMatches) {
    yx::Palette768 pal{};  // all black
    // Entry i starts at byte i * 3 with its red value; green and blue stay 0 here.
    pal[10 * 3] = 100;
    pal[200 * 3] = 100;  // the same colour twice
    pal[50 * 3] = 90;
    pal[60 * 3] = 110;
    EXPECT_EQ(yx::nearest_colour(pal, 100, 0, 0), 200);
    EXPECT_EQ(yx::nearest_colour(pal, 0, 0, 0), 255);  // black everywhere else
    EXPECT_EQ(yx::nearest_colour(pal, 120, 0, 0), 60);
    // Turns both exact matches black, leaving entries 50 and 60, each 10 away from 100.
    pal[200 * 3] = 0;
    pal[10 * 3] = 0;
    EXPECT_EQ(yx::nearest_colour(pal, 100, 0, 0), 60);  // 90 and 110 tie: higher index
    // Compares 18 further colours, v from 0 to 255 in steps of 15, with the plain reference
    // search.
    for (int v = 0; v < 256; v += 15)
        EXPECT_EQ(yx::nearest_colour(pal, v, v / 2, 3),
                  fx::reference_nearest(pal, {std::uint8_t(v), std::uint8_t(v / 2), 3}));
}

}  // namespace
