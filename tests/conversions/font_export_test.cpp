/*
 * Checks the conversion of font glyphs from rows to columns and the files built from them, in
 * binary and text form. glyph_to_columns is tested directly on glyphs with known ink; the other
 * tests write a source into a temporary folder, run export_font on it and compare what the target
 * holds. options() supplies settings that a test can then adjust, and one_pixel() builds glyphs
 * whose ink can be followed by hand. The last group feeds bad input and expects an error code and
 * no target.
 */
#include <gtest/gtest.h>

#include "conv_support.h"
#include "font/font_export.h"

using namespace yx;
using namespace yx::font;
using conv::Bytes;

namespace {

// ascii and append keep the defaults of FontExportOptions unless a test sets them. The name is
// filled in because an empty one is refused, as the no_name case shows.
FontExportOptions options(int w, int h, int n, OutForm form) {
    FontExportOptions o;
    o.width = w;
    o.height = h;
    o.count = n;
    o.form = form;
    o.export_name = "font";
    return o;
}

// One glyph with a single ink pixel at (row, col).
Bytes one_pixel(int w, int h, int row, int col) {
    // Rows are padded to whole bytes, with the leftmost pixel in bit 7. For w = 10 a row takes 2
    // bytes, and column 9 is 0x80 >> 1 = 0x40 in the second.
    int row_bytes = (w + 7) / 8;
    Bytes g(static_cast<size_t>(row_bytes * h), 0);
    g[static_cast<size_t>(row * row_bytes + col / 8)] = static_cast<uint8_t>(0x80 >> (col % 8));
    return g;
}

}  // namespace

// An ink pixel in the row layout and the one byte it must produce. byte is col * bytes per column
// + (distance from the bottom row) / 8, and value is 1 shifted left by the remainder of that
// division.
struct PixelCase {
    int w, h, row, col;
    size_t byte;  // index in the converted glyph
    uint8_t value;
};

class GlyphColumns : public ::testing::TestWithParam<PixelCase> {};

// Each column is (H + 7) / 8 bytes, bottom row first, bit 0 the lowest row.
TEST_P(GlyphColumns, PixelLandsInItsColumnByte) {
    const PixelCase& c = GetParam();
    Bytes rows = one_pixel(c.w, c.h, c.row, c.col);
    std::vector<uint8_t> cols;
    glyph_to_columns(rows.data(), c.w, c.h, cols);
    ASSERT_EQ(cols.size(), resource_glyph_size(c.w, c.h));
    for (size_t i = 0; i < cols.size(); ++i)
        EXPECT_EQ(cols[i], i == c.byte ? c.value : 0) << "byte " << i;
}

// Traced for {8, 12, 0, 7}: a column takes 2 bytes, so column 7 starts at byte 14. Row 0 is 11
// above the bottom row, which is bit 3 of the column's second byte, so byte 15 is 0x08.
INSTANTIATE_TEST_SUITE_P(Cases, GlyphColumns,
                         ::testing::Values(
                             // 16 x 16: byte 0 of a column holds rows 15..8, bit 0 = row 15.
                             PixelCase{16, 16, 15, 0, 0, 0x01}, PixelCase{16, 16, 8, 0, 0, 0x80},
                             PixelCase{16, 16, 7, 0, 1, 0x01}, PixelCase{16, 16, 0, 0, 1, 0x80},
                             PixelCase{16, 16, 0, 15, 31, 0x80}, PixelCase{16, 16, 15, 9, 18, 0x01},
                             // 12 high: the second byte holds rows 3..0 in bits 0..3.
                             PixelCase{8, 12, 11, 0, 0, 0x01}, PixelCase{8, 12, 4, 0, 0, 0x80},
                             PixelCase{8, 12, 3, 0, 1, 0x01}, PixelCase{8, 12, 0, 7, 15, 0x08},
                             // Width not a multiple of 8: rows of 2 bytes, 10 columns.
                             PixelCase{10, 8, 0, 9, 9, 0x80}, PixelCase{10, 8, 7, 8, 8, 0x01}));

TEST(FontExport, TwelveHighInkLeavesTopBitsClear) {
    Bytes rows(12, 0xFF);  // 8 x 12, every pixel set
    std::vector<uint8_t> cols;
    glyph_to_columns(rows.data(), 8, 12, cols);
    ASSERT_EQ(cols.size(), 16u);
    // The top 4 bits of a column's second byte have no row behind them and must stay 0.
    for (size_t x = 0; x < 8; ++x) {
        EXPECT_EQ(cols[2 * x], 0xFF);
        EXPECT_EQ(cols[2 * x + 1], 0x0F);
    }
}

TEST(FontExport, BinaryFileHasMagicCountAndGlyphs) {
    conv::TempDir t;
    Bytes src = one_pixel(16, 16, 15, 0);
    Bytes second = one_pixel(16, 16, 0, 15);
    src.insert(src.end(), second.begin(), second.end());
    conv::write_bytes(t.path("a.hft"), src);
    Outcome o = export_font(t.path("a.hft"), t.path("a.gft"), options(16, 16, 2, OutForm::Binary));
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.message, "모두 끝났습니다");
    Bytes out = conv::read_bytes(t.path("a.gft"));
    ASSERT_EQ(out.size(), 8u + 64u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "gft ");
    // The field counts glyph bytes, 2 * 32, not glyphs. The first pixel, bottom left, is bit 0 of
    // the first data byte; the second, top right, is bit 7 of the last byte of the second glyph.
    EXPECT_EQ(conv::le32(out, 4), 64u);
    EXPECT_EQ(out[8], 0x01);
    EXPECT_EQ(out[8 + 32 + 31], 0x80);
}

TEST(FontExport, EightByEightTextFormLayout) {
    conv::TempDir t;
    Bytes src(16, 0);
    src[0] = 0x80;   // glyph 0, row 0, column 0: column 0 byte = 0x80
    src[15] = 0x01;  // glyph 1, row 7, column 7: column 7 byte = 0x01
    conv::write_bytes(t.path("f.fnt"), src);
    FontExportOptions o = options(8, 8, 2, OutForm::Text);
    o.export_name = "eng";
    ASSERT_TRUE(export_font(t.path("f.fnt"), t.path("f.txt"), o).ok());
    std::string values;
    for (int i = 0; i < 16; ++i) {
        uint8_t v = i == 0 ? 0x80 : i == 15 ? 0x01 : 0x00;
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02x, ", v);
        values += buf;
    }
    // The size comment ends in a lone \r, unlike the \r\n of the other lines. All 16 values stay
    // on one line, with no break after the last.
    std::string expected = "/*font size : (8, 8), font number : 2*/\r"
                           "const unsigned char eng[] = { /* Ascii code */\r\n"
                           "\r\n" +
                           values + "};\r\n\r\n";
    EXPECT_EQ(conv::read_text(t.path("f.txt")), expected);
}

TEST(FontExport, TextFormBreaksBeforeEverySixteenthByteAcrossGlyphs) {
    conv::TempDir t;
    conv::write_bytes(t.path("f.fnt"), Bytes(3 * 8, 0));
    FontExportOptions o = options(8, 8, 3, OutForm::Text);
    o.ascii = false;
    ASSERT_TRUE(export_font(t.path("f.fnt"), t.path("f.txt"), o).ok());
    std::string text = conv::read_text(t.path("f.txt"));
    EXPECT_NE(text.find("{ /* Foreign lang */\r\n\r\n"), std::string::npos);
    std::string line;
    for (int i = 0; i < 16; ++i) line += "0x00, ";
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += "0x00, ";
    // 24 bytes give a line of 16 and one of 8. The break falls between the second and third glyph,
    // so the count runs on across glyphs.
    EXPECT_NE(text.find("\r\n\r\n" + line + "\r\n" + eight + "};\r\n\r\n"), std::string::npos);
}

TEST(FontExport, ShortSourceExportsTheGlyphsItHoldsAndZeroFillsThePartialOne) {
    conv::TempDir t;
    // Two whole 8 x 8 glyphs and 3 bytes of a third, all ink.
    conv::write_bytes(t.path("s.fnt"), Bytes(19, 0xFF));
    // 10 glyphs are asked for, but 19 bytes hold 2 and a part: 19 / 8 rounded up gives 3 glyphs,
    // or 24 bytes, and the length field follows that.
    ASSERT_TRUE(export_font(t.path("s.fnt"), t.path("s.gft"), options(8, 8, 10, OutForm::Binary)).ok());
    Bytes out = conv::read_bytes(t.path("s.gft"));
    ASSERT_EQ(conv::le32(out, 4), 24u);
    ASSERT_EQ(out.size(), 8u + 24u);
    for (size_t i = 8; i < 24; ++i) EXPECT_EQ(out[i], 0xFF);
    // The third glyph has ink in rows 0..2 only: bits 7..5 of every column.
    for (size_t i = 24; i < 32; ++i) EXPECT_EQ(out[i], 0xE0) << i;
}

TEST(FontExport, AsciiBoxDoesNotTouchBinaryOutput) {
    conv::TempDir t;
    Bytes src;
    // 37 is odd, so the 64 values all differ modulo 256 and a moved byte would show.
    for (int i = 0; i < 64; ++i) src.push_back(static_cast<uint8_t>(i * 37));
    conv::write_bytes(t.path("a.hft"), src);
    FontExportOptions o = options(16, 16, 2, OutForm::Binary);
    o.ascii = true;
    ASSERT_TRUE(export_font(t.path("a.hft"), t.path("a.gft"), o).ok());
    o.ascii = false;
    ASSERT_TRUE(export_font(t.path("a.hft"), t.path("b.gft"), o).ok());
    EXPECT_EQ(conv::read_bytes(t.path("a.gft")), conv::read_bytes(t.path("b.gft")));
}

TEST(FontExport, BinaryAppendWritesASelfConsistentSecondBlock) {
    conv::TempDir t;
    conv::write_bytes(t.path("a.hft"), Bytes(32, 0x11));
    conv::write_bytes(t.path("b.hft"), Bytes(8, 0x22));
    ASSERT_TRUE(export_font(t.path("a.hft"), t.path("x.gft"), options(16, 16, 1, OutForm::Binary)).ok());
    FontExportOptions o = options(8, 8, 1, OutForm::Binary);
    o.append = true;
    ASSERT_TRUE(export_font(t.path("b.hft"), t.path("x.gft"), o).ok());
    Bytes out = conv::read_bytes(t.path("x.gft"));
    ASSERT_EQ(out.size(), 8u + 32u + 8u + 8u);
    EXPECT_EQ(conv::le32(out, 4), 32u);  // first block untouched
    // The first block ends at 8 + 32 = 40, where the second starts with its own tag; its length is
    // 4 bytes further on. The two blocks have different glyph sizes.
    EXPECT_EQ(std::string(out.begin() + 40, out.begin() + 44), "gft ");
    EXPECT_EQ(conv::le32(out, 44), 8u);  // the appended block's own count
}

TEST(FontExport, TextAppendAddsASecondArray) {
    conv::TempDir t;
    conv::write_bytes(t.path("a.fnt"), Bytes(8, 0));
    FontExportOptions o = options(8, 8, 1, OutForm::Text);
    ASSERT_TRUE(export_font(t.path("a.fnt"), t.path("x.txt"), o).ok());
    std::string first = conv::read_text(t.path("x.txt"));
    o.append = true;
    ASSERT_TRUE(export_font(t.path("a.fnt"), t.path("x.txt"), o).ok());
    EXPECT_EQ(conv::read_text(t.path("x.txt")), first + first);
}

// One refused export. source says whether the source file is written, target_ok whether the
// target's folder exists, and a null message leaves the text unchecked.
struct FontErrorCase {
    const char* label;
    int w, h, n;
    const char* name;
    bool source;
    bool target_ok;
    int code;
    const char* message;
};

class FontErrors : public ::testing::TestWithParam<FontErrorCase> {};

TEST_P(FontErrors, ReportsAndWritesNothing) {
    const FontErrorCase& c = GetParam();
    conv::TempDir t;
    if (c.source) conv::write_bytes(t.path("a.hft"), Bytes(32, 1));
    FontExportOptions o = options(c.w, c.h, c.n, OutForm::Binary);
    o.export_name = c.name;
    std::string target = c.target_ok ? t.path("a.gft") : t.path("missing/a.gft");
    Outcome r = export_font(t.path("a.hft"), target, o);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.caption, "오류");
    if (c.message) {
        EXPECT_EQ(r.message, c.message);
    }
    EXPECT_FALSE(conv::exists(target));
}

// Each case spoils one aspect and keeps the rest valid, so the code points to one cause. For
// huge_glyph, 2^30 by 2^30 pixels do not fit a 32-bit int, and the size must be refused as a bad
// number.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontErrors,
    ::testing::Values(
        FontErrorCase{"zero_width", 0, 16, 1, "f", true, true, kFontBadNumbers,
                      "자소의 Width, Height, 수 중 부적절합 값이 있습니다"},
        FontErrorCase{"negative_count", 16, 16, -1, "f", true, true, kFontBadNumbers, nullptr},
        FontErrorCase{"huge_glyph", 1 << 30, 1 << 30, 1, "f", true, true, kFontBadNumbers, nullptr},
        FontErrorCase{"no_name", 16, 16, 1, "", true, true, kFontNoName,
                      "폰트 리소스의 Exporting 이름을 꼭 입력해야 합니다"},
        FontErrorCase{"no_source", 16, 16, 1, "f", false, true, kFontNoSource,
                      "폰트파일을 먼저 import해야 합니다"},
        FontErrorCase{"target_folder_missing", 16, 16, 1, "f", true, false, kFontCannotCreate, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });
