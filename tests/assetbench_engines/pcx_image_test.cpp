/*
 * Builds PCX files byte by byte, or has a fixture helper write them, and checks what yx::PcxImage
 * makes of them: the header verdict, the decoded rows, the palette and the exported file. The
 * constructor already judges the header, and check_8bit() and load() fail on one it refused.
 * Decoded rows lie bottom row first and are padded to a multiple of four bytes. Exports are
 * compared with indices and words that the fixtures work out separately.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"
#include "image/pcx_image.h"

namespace {

// Header values for a test file. The defaults make a valid 8-bit picture, so a test changes just
// the fields it is about; a brace list such as {4, 2, 1, 4} fills the members in this order.
struct PcxFields {
    int width = 5, height = 3, planes = 1, bytes_per_line = 6;
    int manufacturer = 10, version = 5;
    bool palette = true;
};

fx::Bytes pcx_header(const PcxFields& s) {
    fx::Bytes h(128, 0);
    h[0] = static_cast<std::uint8_t>(s.manufacturer);
    h[1] = static_cast<std::uint8_t>(s.version);
    // 1 is run-length encoding, 8 the bits of a pixel in one plane.
    h[2] = 1;
    h[3] = 8;
    // PCX stores the last column and row rather than the size, low byte first; with the minimum
    // left at 0, a width of 5 is written as 4.
    h[8] = static_cast<std::uint8_t>(s.width - 1);
    h[9] = static_cast<std::uint8_t>((s.width - 1) >> 8);
    h[10] = static_cast<std::uint8_t>(s.height - 1);
    h[11] = static_cast<std::uint8_t>((s.height - 1) >> 8);
    h[65] = static_cast<std::uint8_t>(s.planes);
    h[66] = static_cast<std::uint8_t>(s.bytes_per_line);
    h[67] = static_cast<std::uint8_t>(s.bytes_per_line >> 8);
    return h;
}

// Scan line value of plane p at (x, y).
std::uint8_t value_at(int x, int y, int p) { return static_cast<std::uint8_t>((x * 11 + y * 29 + p * 70) % 0xB0); }

// Encodes every scan line byte literally (values stay below 0xC0), then
// the palette: marker 12 and 768 bytes.
fx::Bytes make_pcx(const PcxFields& s) {
    fx::Bytes b = pcx_header(s);
    for (int y = 0; y < s.height; ++y)
        for (int p = 0; p < s.planes; ++p)
            for (int x = 0; x < s.bytes_per_line; ++x) b.push_back(value_at(x, y, p));
    if (s.palette) {
        b.push_back(12);
        // i / 3 gives entry n the grey n, n, n, so entry 100 has to read as 100.
        for (int i = 0; i < 768; ++i) b.push_back(static_cast<std::uint8_t>(i / 3));
    }
    return b;
}

TEST(PcxImage, HeaderChecks) {
    struct Case {
        const char* what;
        fx::Bytes bytes;
        const char* error;
    };
    // Alters a single field of an otherwise valid file, so that field alone accounts for the
    // error.
    auto altered = [](auto change) {
        PcxFields s;
        change(s);
        return make_pcx(s);
    };
    const Case cases[] = {
        {"short header", fx::Bytes(100, 10), "PCX 헤더를 읽을 수 없읍니다"},
        {"manufacturer", altered([](PcxFields& s) { s.manufacturer = 11; }), "PCX 파일이 아닙니다"},
        {"version 3", altered([](PcxFields& s) { s.version = 3; }), "PCX 파일이 아닙니다"},
        {"two planes", altered([](PcxFields& s) { s.planes = 2; }), "8-bit, 24-bit 가 아닌 PCX 파일입니다"},
        {"scan line shorter than the picture", altered([](PcxFields& s) { s.bytes_per_line = 4; }),
         "PCX 그림의 크기가 올바르지 않습니다"},
    };
    fx::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx::write_file(dir.file("h.pcx"), c.bytes);
        yx::PcxImage img(dir.file("h.pcx"));
        EXPECT_FALSE(img.header_ok());
        EXPECT_EQ(img.error_text(), c.error);
        EXPECT_FALSE(img.check_8bit());
        EXPECT_FALSE(img.load());
    }
    yx::PcxImage missing(dir.file("none.pcx"));
    EXPECT_EQ(missing.error_text(), "파일을 열 수 없습니다");
}

TEST(PcxImage, OddWidthSkipsTheExtraScanLineByte) {
    fx::ScratchDir dir;
    PcxFields s;  // 5 wide, 6 bytes a line
    fx::write_file(dir.file("o.pcx"), make_pcx(s));
    yx::PcxImage img(dir.file("o.pcx"));
    ASSERT_TRUE(img.check_8bit());
    ASSERT_TRUE(img.load()) << img.error_text();
    // 5 bytes round up to 8 in memory, while the file keeps 6 a line; the sixth is no pixel and
    // must not land in the padding.
    ASSERT_EQ(img.stride(), 8);
    for (int y = 0; y < s.height; ++y) {
        const std::uint8_t* row = img.pixels().data() + (s.height - 1 - y) * 8;  // bottom row first
        for (int x = 0; x < 5; ++x) EXPECT_EQ(row[x], value_at(x, y, 0)) << x << "," << y;
        for (int x = 5; x < 8; ++x) EXPECT_EQ(row[x], 0) << "padding";
    }
    EXPECT_EQ(img.display_palette().size(), 256u);
    EXPECT_EQ(img.display_palette()[100].g, 100);
}

TEST(PcxImage, RunPastTheEndIsCutAndShortFilesFail) {
    fx::ScratchDir dir;
    // 4 x 2 pixels in one plane ask for 8 bytes of data.
    PcxFields s{4, 2, 1, 4};
    fx::Bytes b = pcx_header(s);
    // 6 literal bytes, then a run of 63 of which only 2 fit.
    for (int i = 0; i < 6; ++i) b.push_back(static_cast<std::uint8_t>(i + 1));
    // The two top bits mark a run and the low six hold its count, here 63; 6 + 63 is far past 8,
    // so the copy has to stop after 2.
    b.push_back(0xFF);
    b.push_back(0x42);
    b.push_back(12);
    for (int i = 0; i < 768; ++i) b.push_back(7);
    fx::write_file(dir.file("r.pcx"), b);
    yx::PcxImage img(dir.file("r.pcx"));
    ASSERT_TRUE(img.load()) << img.error_text();
    const std::uint8_t want_top[] = {1, 2, 3, 4}, want_bottom[] = {5, 6, 0x42, 0x42};
    EXPECT_EQ(0, std::memcmp(img.pixels().data(), want_bottom, 4));
    EXPECT_EQ(0, std::memcmp(img.pixels().data() + 4, want_top, 4));
    EXPECT_EQ(img.palette()[0], 7);

    struct Cut {
        std::size_t keep;
        const char* error;
    };
    // Offsets in the file: header to 127, literals 128 to 133, run byte 134, its value 135,
    // palette marker 136, colours 137 to 904. Keeping 136 + 768 = 904 bytes thus loses the last
    // palette byte.
    const Cut cuts[] = {
        {128, "PCX 데이터가 중간에 끝났습니다"},
        {131, "PCX 데이터가 중간에 끝났습니다"},
        {135, "PCX 데이터가 중간에 끝났습니다"},  // run byte without its value
        {136, "PCX 팔레트를 읽을 수 없습니다"},
        {136 + 768, "PCX 팔레트를 읽을 수 없습니다"},
    };
    for (const Cut& c : cuts) {
        fx::Bytes part = b;
        part.resize(c.keep);
        fx::write_file(dir.file("c.pcx"), part);
        yx::PcxImage cut(dir.file("c.pcx"));
        EXPECT_FALSE(cut.load()) << c.keep;
        EXPECT_EQ(cut.error_text(), c.error) << c.keep;
    }
}

TEST(PcxImage, HugeHeaderSizeOnATinyFileFailsWithoutAllocating) {
    fx::ScratchDir dir;
    // A 129-byte file that announces 32767 x 32767 x 3, about 3.2 billion bytes. That product does
    // not fit a signed 32-bit int, so the size must be worked out in a wider type.
    PcxFields s{0x7FFF, 0x7FFF, 3, 0x7FFF, 10, 5, false};
    fx::Bytes b = pcx_header(s);
    b.push_back(1);
    fx::write_file(dir.file("big.pcx"), b);
    yx::PcxImage img(dir.file("big.pcx"));
    EXPECT_FALSE(img.load());
    EXPECT_EQ(img.error_text(), "PCX 데이터가 중간에 끝났습니다");
}

TEST(PcxImage, ImageMagickOddWidthPictureExports) {
    fx::ScratchDir dir;
    fx::Picture pic = fx::pattern_picture(33, 5, 40);
    ASSERT_TRUE(fx::make_picture(pic, "PCX", dir.file("m.pcx")));
    yx::Palette768 pal = fx::gray_palette();
    // Palette entry 9 becomes the exact colour of the first pixel, so the search has a perfect
    // match there besides the greys.
    pal[3 * 9] = pic.pixels[0].r, pal[3 * 9 + 1] = pic.pixels[0].g, pal[3 * 9 + 2] = pic.pixels[0].b;
    fx::write_palette(dir.file("std.act"), pal);
    yx::PcxImage img(dir.file("m.pcx"));
    ASSERT_TRUE(img.check_8bit()) << img.error_text();
    EXPECT_EQ(img.width(), 33);
    img.set_frames(yx::FrameSettings::whole(33, 5));
    img.set_standard_palette(dir.file("std.act"));
    ASSERT_TRUE(img.export_to(dir.file("m.yxg"), yx::OutputForm::Binary)) << img.error_text();
    std::vector<std::uint8_t> want;
    for (const fx::Rgb& c : pic.pixels) want.push_back(fx::reference_nearest(pal, c));
    fx::Bytes file = fx::read_file(dir.file("m.yxg"));
    EXPECT_EQ(fx::Bytes(file.begin() + 8, file.end()),
              fx::reference_words(want, 33, 5, yx::FrameSettings::whole(33, 5)));
}

TEST(PcxImage, TwentyFourBitPictureLoadsForDisplayButDoesNotExport) {
    fx::ScratchDir dir;
    fx::Picture pic = fx::pattern_picture(7, 3, 5);
    ASSERT_TRUE(fx::make_picture(pic, "PCX24", dir.file("t.pcx")));
    yx::PcxImage img(dir.file("t.pcx"));
    ASSERT_TRUE(img.header_ok()) << img.error_text();
    EXPECT_TRUE(img.three_planes());
    EXPECT_FALSE(img.check_8bit());
    EXPECT_EQ(img.error_text(), "8bit PCX 파일이 아닙니다");
    ASSERT_TRUE(img.load()) << img.error_text();
    // 7 pixels of 3 bytes are 21, rounded up to 24.
    EXPECT_EQ(img.stride(), 24);
    EXPECT_TRUE(img.display_palette().empty());
    // Top-left pixel is the last row of the buffer, stored blue, green, red.
    const std::uint8_t* top = img.pixels().data() + 2 * 24;
    EXPECT_EQ(top[0], pic.pixels[0].b);
    EXPECT_EQ(top[1], pic.pixels[0].g);
    EXPECT_EQ(top[2], pic.pixels[0].r);
    // The palette path names no file, yet the expected text is about the depth, so the depth is
    // refused before a palette problem can be reported.
    img.set_standard_palette(dir.file("none"));
    EXPECT_FALSE(img.export_to(dir.file("t.yxg"), yx::OutputForm::Binary));
    EXPECT_EQ(img.error_text(), "8bit PCX 파일이 아닙니다");
}

// With accept_truecolour() each pixel goes to its nearest standard colour:
// the bytes of the 8-bit picture of the same colours.
TEST(PcxImage, TwentyFourBitPictureExportsItsNearestColours) {
    fx::ScratchDir dir;
    fx::Picture pic = fx::pattern_picture(33, 5, 40);
    ASSERT_TRUE(fx::make_picture(pic, "PCX24", dir.file("t.pcx")));
    yx::Palette768 pal = fx::gray_palette();
    pal[3 * 9] = pic.pixels[0].r, pal[3 * 9 + 1] = pic.pixels[0].g, pal[3 * 9 + 2] = pic.pixels[0].b;
    fx::write_palette(dir.file("std.act"), pal);
    yx::PcxImage img(dir.file("t.pcx"));
    // Without this call the export of a 24-bit picture is refused, as the test above shows.
    img.accept_truecolour(true);
    img.set_frames(yx::FrameSettings::whole(33, 5));
    img.set_standard_palette(dir.file("std.act"));
    ASSERT_TRUE(img.export_to(dir.file("t.yxg"), yx::OutputForm::Binary)) << img.error_text();
    std::vector<std::uint8_t> want;
    for (const fx::Rgb& c : pic.pixels) want.push_back(fx::reference_nearest(pal, c));
    fx::Bytes file = fx::read_file(dir.file("t.yxg"));
    EXPECT_EQ(fx::Bytes(file.begin() + 8, file.end()),
              fx::reference_words(want, 33, 5, yx::FrameSettings::whole(33, 5)));
}

}  // namespace
