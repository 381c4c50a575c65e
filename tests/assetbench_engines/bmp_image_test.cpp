/*
 * Checks that yx::BmpImage turns bitmap files into exports of standard-palette indices, and that
 * it refuses files it cannot read with an exact message. Inputs are built byte by byte or written
 * by ImageMagick and netpbm, then saved in a scratch directory that each of these tests makes for
 * itself. A successful pass loads the picture, sets the frames and the standard palette and then
 * exports; a failing step returns false and leaves its reason in error_text(). Expected bytes come
 * from the fixtures' plain reference search and word packing, or from exporting an equivalent
 * file. The last test feeds the run-length decoder directly, without files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fixtures.h"
#include "image/bmp_image.h"
#include "image/bmp_rle.h"

namespace {

// A hand-made BMP: `table` colour entries, then rows of pixel bytes.
struct BmpFields {
    // The defaults describe a valid file: rows of 5 bytes padded to 8, pixels at 14 + 40 + 256 * 4
    // = 1078, and 1078 + 3 * 8 = 1102 bytes in all. A test changes only the field it is about.
    int width = 5, height = 3, bits = 8, info_size = 40, table = 256, compression = 0;
    // Changes the header's claim only, never the number of bytes written; `cut` does the reverse
    // and leaves the claim alone.
    std::int64_t file_size_delta = 0;  // added to the true size in the header
    // Negative means no override. Otherwise only the offset field changes and the rows stay where
    // they were.
    std::int64_t offset_override = -1;
    std::size_t cut = 0;               // bytes dropped from the end of the file
    const char* magic = "BM";
};

// Builds the file in order: 14-byte file header, info header, colour table, rows. Fields are
// stored as given, even when they contradict the layout, because the refusal tests need such
// contradictions. Pixel bytes are the low byte of their own file position, so with the defaults
// the first one is 1078 & 255 = 54.
fx::Bytes make_bmp(const BmpFields& s) {
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 8 bits take 5 bytes, and (5 + 3) &
    // ~3 = 8.
    int stride = ((s.width * s.bits / 8) + 3) & ~3;
    // A size below 40, such as 12, changes only the size field; the 40-byte layout is still
    // written behind it.
    const int header = s.info_size > 40 ? s.info_size : 40;  // longer headers end in zeros here
    std::uint32_t offset = 14 + header + s.table * 4;
    // The absolute height keeps the three rows of a -3 picture in the file, so such a file differs
    // from the default one in its height field alone.
    std::uint32_t size = offset + stride * (s.height < 0 ? -s.height : s.height);
    fx::Bytes b;
    // BMP numbers are little-endian, so the low byte goes first whatever the host's byte order is.
    auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i))); };
    auto put16 = [&](std::uint16_t v) { b.push_back(std::uint8_t(v)); b.push_back(std::uint8_t(v >> 8)); };
    b.push_back(s.magic[0]);
    b.push_back(s.magic[1]);
    put32(static_cast<std::uint32_t>(size + s.file_size_delta));
    put32(0);
    put32(s.offset_override >= 0 ? static_cast<std::uint32_t>(s.offset_override) : offset);
    put32(static_cast<std::uint32_t>(s.info_size));
    put32(static_cast<std::uint32_t>(s.width));
    put32(static_cast<std::uint32_t>(s.height));
    put16(1);
    put16(static_cast<std::uint16_t>(s.bits));
    put32(static_cast<std::uint32_t>(s.compression));
    for (int i = 0; i < 3; ++i) put32(0);
    put32(static_cast<std::uint32_t>(s.table));
    put32(0);
    // The fields above fill 14 + 40 = 54 bytes, so this adds nothing to a 40-byte header; a
    // 124-byte one grows to 138 with zeros.
    b.resize(14 + header, 0);
    // Stored low byte first, entry i holds blue 3k, green 2k and red k with k = i & 0x3F. The
    // largest k, 63, gives blue 189, so no channel carries into the next. The colours repeat after
    // 64 entries.
    for (int i = 0; i < s.table; ++i) put32(0x00010203u * (i & 0x3F));
    while (b.size() < size) b.push_back(static_cast<std::uint8_t>(b.size()));
    // Taken off after the size field was written, so a cut of 1 leaves 1101 bytes under a header
    // that claims 1102.
    b.resize(b.size() - s.cut);
    return b;
}

// One refusal case: its name for the failure trace, the whole file, and the exact text that both
// open_check() and load() must leave.
struct BadBmp {
    const char* what;
    fx::Bytes bytes;
    const char* error;
};

TEST(BmpImage, RefusesBrokenHeadersWithTheirTexts) {
    const char* kReadError = "파일을 여는 중 오류가 발생했습니다";
    // Each case starts from the valid defaults and changes only what it names, so the refusal can
    // be put down to that change.
    auto with = [](auto change) {
        BmpFields s;
        change(s);
        return make_bmp(s);
    };
    fx::Bytes huge = make_bmp(BmpFields{});
    // Patched into a finished file at bytes 18 to 21, the width field. Passing this width to
    // make_bmp would overflow its int product: 0x40000000 * 8 is 2 to the power 33.
    huge[18] = 0, huge[19] = 0, huge[20] = 0, huge[21] = 0x40;  // width 0x40000000
    // The size cases sit close to the limits of the 1102-byte default. A delta of -4 claims 1098
    // bytes although the rows end at 1102, and a cut of 1 loses the last pixel byte. An offset of
    // 20 points into the 54 header bytes, and an offset of 100 lies before the end of a version 5
    // header at 14 + 124 = 138.
    const BadBmp cases[] = {
        {"not BM", with([](BmpFields& s) { s.magic = "MB"; }), "BMP 파일이 아닙니다"},
        {"24 bits", with([](BmpFields& s) { s.bits = 24; }), "8bit 비트맵이 아닙니다"},
        // Read as an OS/2 header, whose 16-bit height is the top half of this width.
        {"core header over a 40-byte one", with([](BmpFields& s) { s.info_size = 12; }), kReadError},
        {"4 bits", with([](BmpFields& s) { s.bits = 4; }), "8bit 비트맵이 아닙니다"},
        {"1 bit", with([](BmpFields& s) { s.bits = 1; }), "8bit 비트맵이 아닙니다"},
        {"64-byte header", with([](BmpFields& s) { s.info_size = 64; }),
         "BMP 정보 헤더의 크기(64바이트)는 지원하지 않습니다 (12, 40, 52, 56, 108, 124바이트를 읽습니다)"},
        {"v5 header past the pixel offset", with([](BmpFields& s) { s.info_size = 124, s.offset_override = 100; }),
         kReadError},
        {"top-down", with([](BmpFields& s) { s.height = -3; }), "위에서 아래로 저장된 BMP(음수 높이)는 지원하지 않습니다"},
        {"4-bit run-length rows", with([](BmpFields& s) { s.compression = 2; }),
         "압축된 BMP 파일은 지원하지 않습니다 (RLE4, 8비트)"},
        {"colour masks on 8 bits", with([](BmpFields& s) { s.compression = 3; }),
         "압축된 BMP 파일은 지원하지 않습니다 (BI_BITFIELDS, 8비트)"},
        {"JPEG", with([](BmpFields& s) { s.compression = 4; }), "압축된 BMP 파일은 지원하지 않습니다 (JPEG, 8비트)"},
        {"unknown compression", with([](BmpFields& s) { s.compression = 77; }),
         "압축된 BMP 파일은 지원하지 않습니다 (압축 방식 77, 8비트)"},
        {"rows past the data", with([](BmpFields& s) { s.cut = 1; }), kReadError},
        {"size field below the rows", with([](BmpFields& s) { s.file_size_delta = -4; }), kReadError},
        {"size field past the file", with([](BmpFields& s) { s.file_size_delta = 1000; }), kReadError},
        {"offset inside the header", with([](BmpFields& s) { s.offset_override = 20; }), kReadError},
        {"offset past the file", with([](BmpFields& s) { s.offset_override = 100000; }), kReadError},
        {"zero width", with([](BmpFields& s) { s.width = 0; }), kReadError},
        {"huge width", huge, kReadError},
    };
    fx::ScratchDir dir;
    for (const BadBmp& c : cases) {
        SCOPED_TRACE(c.what);
        fx::write_file(dir.file("b.bmp"), c.bytes);
        yx::BmpImage check(dir.file("b.bmp"));
        EXPECT_FALSE(check.open_check());
        EXPECT_EQ(check.error_text(), c.error);
        // A second object, so load() has to find the fault by itself and cannot lean on the
        // open_check() made before it.
        yx::BmpImage load(dir.file("b.bmp"));
        EXPECT_FALSE(load.load());
        // A refused load must not leave the object claiming that it holds a picture.
        EXPECT_FALSE(load.loaded());
        EXPECT_EQ(load.error_text(), c.error);
    }
}

TEST(BmpImage, ShortFilesAndMissingFiles) {
    fx::ScratchDir dir;
    fx::Bytes good = make_bmp(BmpFields{});
    // Lengths around the header limits: 0, 5 and 13 fall short of the 14-byte file header, 14 has
    // no info header at all, and 40 and 53 break off inside it, 53 being one byte short of its
    // end.
    for (std::size_t keep : {0u, 5u, 13u, 14u, 40u, 53u}) {
        fx::Bytes part = good;
        part.resize(keep);
        fx::write_file(dir.file("s.bmp"), part);
        yx::BmpImage img(dir.file("s.bmp"));
        EXPECT_FALSE(img.open_check()) << keep;
        EXPECT_EQ(img.error_text(), "파일을 여는 중 오류가 발생했습니다") << keep;
    }
    // A file that does not exist gets a text of its own, led by the path, which tells it apart
    // from a file that is there but unreadable.
    yx::BmpImage missing(dir.file("none.bmp"));
    EXPECT_FALSE(missing.open_check());
    EXPECT_EQ(missing.error_text(), dir.file("none.bmp") + " \n파일을 찾을 수 없습니다");
}

TEST(BmpImage, ExportWithoutLoadOrPaletteFails) {
    fx::ScratchDir dir;
    fx::write_file(dir.file("a.bmp"), make_bmp(BmpFields{}));
    yx::BmpImage img(dir.file("a.bmp"));
    // Nothing has been loaded yet, so this reason is reported although frames and palette are
    // missing too.
    EXPECT_FALSE(img.export_to(dir.file("a.yxg"), yx::OutputForm::Binary));
    EXPECT_EQ(img.error_text(), "비트맵 정보를 읽어들이지 않았습니다");
    ASSERT_TRUE(img.load());
    img.set_frames(yx::FrameSettings::whole(5, 3));
    // Naming a palette file that does not exist is not reported here; it comes out as the failure
    // of the export below. The frames are valid by now, so the palette is the only thing left to
    // refuse.
    img.set_standard_palette(dir.file("none.act"));
    EXPECT_FALSE(img.export_to(dir.file("a.yxg"), yx::OutputForm::Binary));
    EXPECT_EQ(img.error_text(), yx::kNoStandardPalette);
}

TEST(BmpImage, ExportRefusesFramesOutsideThePictureBeforeWriting) {
    fx::ScratchDir dir;
    fx::write_file(dir.file("a.bmp"), make_bmp(BmpFields{}));
    fx::write_palette(dir.file("std.act"), fx::gray_palette());
    yx::BmpImage img(dir.file("a.bmp"));
    ASSERT_TRUE(img.load());
    // One column wider than the 5-pixel picture. The palette is good, so only the frames can be
    // the reason for the refusal.
    img.set_frames(yx::FrameSettings::whole(6, 3));
    img.set_standard_palette(dir.file("std.act"));
    EXPECT_FALSE(img.export_to(dir.file("a.yxg"), yx::OutputForm::Binary));
    EXPECT_EQ(img.error_text(), "프레임 설정이 그림의 범위를 벗어납니다");
    // The frames have to be checked before any output is written; otherwise a refused export would
    // leave part of a file behind.
    EXPECT_TRUE(fx::read_file(dir.file("a.yxg")).empty());
}

// Index of each pixel (top row first) read straight from an 8-bit BMP.
std::vector<std::uint8_t> bmp_indices(const fx::Bytes& b) {
    // Offsets from the start of the file: width at 18, height at 22, and at 10 the place where the
    // pixels begin. The height is taken as positive, which means the rows are stored bottom first.
    int w = static_cast<int>(fx::le32(b, 18)), h = static_cast<int>(fx::le32(b, 22));
    std::uint32_t off = fx::le32(b, 10);
    int stride = (w + 3) & ~3;
    std::vector<std::uint8_t> out;
    // Walks from the top row down. Row y is stored at h - 1 - y, so with h = 5 the top row is the
    // last one in the file.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(b[off + (h - 1 - y) * stride + x]);
    return out;
}

// The standard palette of these tests: a gray ramp holding some picture
// colours twice, so the highest-index rule decides.
yx::Palette768 test_palette(const fx::Picture& pic) {
    yx::Palette768 pal = fx::gray_palette();
    // Takes the colours of pixels 0, 3, 6 up to 33 and puts each at two places, 20 + i and 140 +
    // i. The picture therefore needs at least 34 pixels.
    for (int i = 0; i < 12; ++i) {
        fx::Rgb c = pic.pixels[i * 3];
        for (int at : {20 + i, 140 + i}) {
            pal[at * 3] = c.r;
            pal[at * 3 + 1] = c.g;
            pal[at * 3 + 2] = c.b;
        }
    }
    return pal;
}

// The width of 33 is not a multiple of 4, so each stored row ends in 3 padding bytes (stride 36).
// An export that took padding for pixels would differ from the reference words.
TEST(BmpImage, OddWidthPictureExportsRemappedColumnWords) {
    fx::ScratchDir dir;
    fx::Picture pic = fx::pattern_picture(33, 7, 40);
    ASSERT_TRUE(fx::make_picture(pic, "BMP3", dir.file("p.bmp")));
    yx::Palette768 pal = test_palette(pic);
    fx::write_palette(dir.file("std.act"), pal);

    yx::BmpImage img(dir.file("p.bmp"));
    ASSERT_TRUE(img.open_check()) << img.error_text();
    ASSERT_TRUE(img.load());
    EXPECT_EQ(img.width(), 33);
    EXPECT_EQ(img.height(), 7);
    EXPECT_EQ(img.stride(), 36);
    yx::FrameSettings f = yx::FrameSettings::whole(33, 7);
    img.set_frames(f);
    img.set_standard_palette(dir.file("std.act"));
    ASSERT_TRUE(img.export_to(dir.file("p.yxg"), yx::OutputForm::Binary)) << img.error_text();

    // The expected indices come from the picture's own colours, not from the BMP, so an error in
    // reading the file's colour table or row order would show.
    std::vector<std::uint8_t> want_indices;
    for (const fx::Rgb& c : pic.pixels) want_indices.push_back(fx::reference_nearest(pal, c));
    fx::Bytes words = fx::reference_words(want_indices, 33, 7, f);
    fx::Bytes file = fx::read_file(dir.file("p.yxg"));
    // The binary form is 8 bytes of header followed by the words; bytes 4 to 7 hold the length of
    // those words in bytes.
    ASSERT_EQ(file.size(), 8 + words.size());
    EXPECT_EQ(fx::le32(file, 4), words.size());
    EXPECT_EQ(fx::Bytes(file.begin() + 8, file.end()), words);
    // Colours held twice went to the higher copy.
    EXPECT_EQ(fx::reference_nearest(pal, pic.pixels[0]), 140);
}

TEST(BmpImage, ShortColourTableIsExtendedWithBlack) {
    fx::ScratchDir dir;
    fx::Picture pic = fx::pattern_picture(17, 5, 40);
    ASSERT_TRUE(fx::make_picture(pic, "BMP3", dir.file("full.bmp")));
    fx::Bytes full = fx::read_file(dir.file("full.bmp"));
    // Keep only the first 20 colour entries.
    const int keep = 20;
    // Read from the file rather than assumed: everything between the 20 kept entries and this
    // offset is erased below, and the pixels move up against the shortened table.
    std::uint32_t off = fx::le32(full, 10);
    ASSERT_GT(full.size(), off);
    fx::Bytes cut = full;
    cut.erase(cut.begin() + 54 + keep * 4, cut.begin() + off);
    auto set32 = [&](std::size_t at, std::uint32_t v) { for (int i = 0; i < 4; ++i) cut[at + i] = std::uint8_t(v >> (8 * i)); };
    // The header has to follow the cut: the file size at 2, the pixel offset at 10, now 54 + 20 *
    // 4 = 134, and the number of colours at 46. Without the last one the reader would not know
    // that the table is short.
    set32(2, static_cast<std::uint32_t>(cut.size()));
    set32(10, 54 + keep * 4);
    set32(46, keep);
    fx::write_file(dir.file("short.bmp"), cut);

    yx::Palette768 pal = fx::gray_palette();
    pal[3 * 77] = 1;  // one entry near black but not black
    fx::write_palette(dir.file("std.act"), pal);
    yx::BmpImage img(dir.file("short.bmp"));
    ASSERT_TRUE(img.load()) << img.error_text();
    // The display palette keeps the file's own 20 entries; the black that stands in for the others
    // shows only in the export.
    EXPECT_EQ(img.display_palette().size(), static_cast<std::size_t>(keep));
    img.set_frames(yx::FrameSettings::whole(17, 5));
    img.set_standard_palette(dir.file("std.act"));
    ASSERT_TRUE(img.export_to(dir.file("s.yxg"), yx::OutputForm::Binary));

    std::vector<std::uint8_t> idx = bmp_indices(cut);
    std::vector<std::uint8_t> want;
    // Indices from 20 upward have no entry and count as black. Entries are stored blue, green,
    // red, so red is read from the third byte.
    for (std::uint8_t k : idx) {
        fx::Rgb c = k < keep ? fx::Rgb{full[54 + k * 4 + 2], full[54 + k * 4 + 1], full[54 + k * 4]}
                             : fx::Rgb{0, 0, 0};
        want.push_back(fx::reference_nearest(pal, c));
    }
    // Makes sure the picture does use an index beyond the table; if it did not, the black
    // extension would go untested and the comparison would still pass.
    EXPECT_TRUE(std::any_of(idx.begin(), idx.end(), [](std::uint8_t k) { return k >= keep; }));
    fx::Bytes file = fx::read_file(dir.file("s.yxg"));
    EXPECT_EQ(fx::Bytes(file.begin() + 8, file.end()),
              fx::reference_words(want, 17, 5, yx::FrameSettings::whole(17, 5)));
}

TEST(BmpImage, TextExportOfAGrid) {
    fx::ScratchDir dir;
    fx::Picture pic = fx::pattern_picture(20, 12, 30);
    ASSERT_TRUE(fx::make_picture(pic, "BMP3", dir.file("g.bmp")));
    fx::write_palette(dir.file("std.act"), fx::gray_palette());
    yx::BmpImage img(dir.file("g.bmp"));
    ASSERT_TRUE(img.load());
    yx::FrameSettings f;
    f.x_frames = 2;
    f.y_frames = 2;
    // The grid has 2 * 2 = 4 cells of 10 by 6, exactly the 20 by 12 picture, but only 3 are
    // frames, so the last cell must stay out of the export.
    f.total = 3;
    f.frame_width = 10;
    f.frame_height = 6;
    img.set_frames(f);
    img.set_standard_palette(dir.file("std.act"));
    ASSERT_TRUE(img.export_to(dir.file("my.img.txt"), yx::OutputForm::Text));
    fx::Bytes file = fx::read_file(dir.file("my.img.txt"));
    std::string text(file.begin(), file.end());
    // rfind with position 0 matches at the start of the text only. The array is named after the
    // file name up to its first dot, so "my.img.txt" gives "my". Its dimensions are 3 frames, 10
    // columns and 2 words for the 6 pixels of a column.
    EXPECT_EQ(text.rfind("/*frame = 3, width=10, height=6*/\r\nconst unsigned int my[3][10][2] = {\r\n{{0x", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 4), "}}};");
    EXPECT_EQ(text.find('\n') - 1, text.find('\r'));  // CR LF
}

}  // namespace

namespace {

// The binary export of a whole picture; ANY_DEPTH: with accept_any_depth().
fx::Bytes exported(const std::string& bmp, const std::string& palette, const std::string& target,
                   bool any_depth = false) {
    yx::BmpImage img(bmp);
    // Has to come before open_check(), which already refuses other depths when this is off.
    img.accept_any_depth(any_depth);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
    // in a function that returns one. After a failure the function runs on and returns whatever
    // the target file holds.
    EXPECT_TRUE(img.open_check()) << bmp << ": " << img.error_text();
    EXPECT_TRUE(img.load()) << bmp;
    img.set_frames(yx::FrameSettings::whole(img.width(), img.height()));
    img.set_standard_palette(palette);
    EXPECT_TRUE(img.export_to(target, yx::OutputForm::Binary)) << img.error_text();
    return fx::read_file(target);
}

}  // namespace

// ImageMagick's default BMP output (version 5 header) and a hand-made
// version 4 header read like the 40-byte header: same picture, same bytes.
TEST(BmpImage, LongerHeadersReadLikeTheShortOne) {
    fx::ScratchDir dir;
    fx::Picture pic = fx::pattern_picture(33, 7, 40);
    ASSERT_TRUE(fx::make_picture(pic, "BMP3", dir.file("v3.bmp")));
    ASSERT_TRUE(fx::make_picture(pic, "BMP", dir.file("v5.bmp")));
    // Confirms that the ImageMagick in use wrote a version 5 header; with a 40-byte one the
    // comparison below would prove nothing about longer headers.
    ASSERT_EQ(fx::le32(fx::read_file(dir.file("v5.bmp")), 14), 124u);
    fx::write_palette(dir.file("std.act"), test_palette(pic));
    fx::Bytes want = exported(dir.file("v3.bmp"), dir.file("std.act"), dir.file("v3.yxg"));
    EXPECT_EQ(exported(dir.file("v5.bmp"), dir.file("std.act"), dir.file("v5.yxg")), want);

    // Version 4: the 40-byte header grown to 108 bytes (masks, colour space).
    fx::Bytes plain = make_bmp(BmpFields{}), v4 = plain;
    // 108 - 40 = 68 zero bytes go in right behind the 40-byte header, which ends at 54. The table
    // and the pixels move back by 68, so the file size and pixel offset fields below grow by as
    // much: 1102 to 1170 and 1078 to 1146.
    v4.insert(v4.begin() + 54, 68, 0);
    auto set32 = [&](std::size_t at, std::uint32_t v) { for (int i = 0; i < 4; ++i) v4[at + i] = std::uint8_t(v >> (8 * i)); };
    set32(2, fx::le32(plain, 2) + 68);
    set32(10, fx::le32(plain, 10) + 68);
    set32(14, 108);
    fx::write_file(dir.file("a.bmp"), plain);
    fx::write_file(dir.file("b.bmp"), v4);
    EXPECT_EQ(exported(dir.file("b.bmp"), dir.file("std.act"), dir.file("b.yxg")),
              exported(dir.file("a.bmp"), dir.file("std.act"), dir.file("a.yxg")));
}

// Fewer bits per pixel are named as what they are, with the size known.
TEST(BmpImage, FourAndOneBitPicturesAreNotEightBit) {
    fx::ScratchDir dir;
    for (int colours : {12, 2}) {
        fx::Picture pic = fx::pattern_picture(10, 6, colours);
        ASSERT_TRUE(fx::make_picture(pic, "BMP3", dir.file("few.bmp")));
        // Byte 28 is the low byte of the bits-per-pixel field. 12 colours need 4 bits and 2
        // colours need 1; the check shows that the writer really chose these depths.
        ASSERT_EQ(fx::read_file(dir.file("few.bmp"))[28], colours == 2 ? 1 : 4);
        yx::BmpImage img(dir.file("few.bmp"));
        EXPECT_FALSE(img.open_check());
        EXPECT_EQ(img.error_text(), "8bit 비트맵이 아닙니다") << colours;
        // The size has to be available although the file was refused, so it must be read before
        // the depth is judged.
        EXPECT_EQ(img.width(), 10);
        EXPECT_EQ(img.height(), 6);
    }
}

TEST(BmpImage, ExportOntoItsOwnSourceIsRefused) {
    fx::ScratchDir dir;
    fx::write_file(dir.file("a.bmp"), make_bmp(BmpFields{}));
    fx::write_palette(dir.file("std.act"), fx::gray_palette());
    const fx::Bytes before = fx::read_file(dir.file("a.bmp"));
    // The link leads to the source under another name, so comparing the two path names would not
    // be enough to notice it. Its target is relative and resolves inside the scratch directory.
    ASSERT_TRUE(fx::run("ln -s a.bmp '" + dir.file("link.yxg") + "'"));
    for (const char* target : {"a.bmp", "link.yxg"}) {
        yx::BmpImage img(dir.file("a.bmp"));
        ASSERT_TRUE(img.load());
        img.set_frames(yx::FrameSettings::whole(5, 3));
        img.set_standard_palette(dir.file("std.act"));
        EXPECT_FALSE(img.export_to(dir.file(target), yx::OutputForm::Binary)) << target;
        EXPECT_NE(img.error_text().find("원본 파일에는 저장할 수 없습니다"), std::string::npos) << target;
        // A refusal alone would not do: the source must also keep its bytes, which opening it for
        // writing first would already have destroyed.
        EXPECT_EQ(fx::read_file(dir.file("a.bmp")), before) << target;
    }
}

namespace {

fx::Bytes exported_any(const std::string& bmp, const std::string& palette, const std::string& target) {
    return exported(bmp, palette, target, true);
}

// The 24-bit file with a fourth (unused) byte per pixel.
fx::Bytes as_32_bits(const fx::Bytes& b24) {
    const int w = static_cast<int>(fx::le32(b24, 18)), h = static_cast<int>(fx::le32(b24, 22));
    const std::uint32_t off = fx::le32(b24, 10);
    // 24-bit rows are padded: 19 pixels take 57 bytes and are stored in 60. The 32-bit rows
    // written below need no padding, since 4 bytes per pixel is a multiple of 4 already.
    const int stride24 = (w * 3 + 3) & ~3;
    fx::Bytes out(b24.begin(), b24.begin() + off);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are copied in their stored order, bottom first, so the height field stays
            // valid. Stepping by the padded stride leaves the padding bytes behind.
            const std::size_t at = off + static_cast<std::size_t>(y) * stride24 + 3 * x;
            out.insert(out.end(), {b24[at], b24[at + 1], b24[at + 2], 0xFF});
        }
    auto set32 = [&](std::size_t at, std::uint32_t v) { for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i)); };
    set32(2, static_cast<std::uint32_t>(out.size()));
    // The low byte of the 16-bit depth field, changed from 24 to 32; the high byte is 0 in both.
    out[28] = 32;
    return out;
}

}  // namespace

// Every depth gives the bytes the 8-bit picture of the same colours gives:
// each pixel goes to its nearest standard colour either way.
TEST(BmpImage, OtherDepthsExportLikeTheirEightBitPicture) {
    fx::ScratchDir dir;
    for (int colours : {40, 12, 2}) {
        SCOPED_TRACE(colours);
        fx::Picture pic = fx::pattern_picture(19, 9, colours);
        fx::write_palette(dir.file("std.act"), test_palette(pic));
        ASSERT_TRUE(fx::make_picture(pic, "BMP24", dir.file("t.bmp")));
        // This export is checked against the reference words first; the palette and 32-bit forms
        // below are then compared with it, which ties them to the reference as well.
        fx::Bytes truecolour = exported_any(dir.file("t.bmp"), dir.file("std.act"), dir.file("t.yxg"));
        std::vector<std::uint8_t> want_indices;
        for (const fx::Rgb& c : pic.pixels) want_indices.push_back(fx::reference_nearest(test_palette(pic), c));
        fx::Bytes words = fx::reference_words(want_indices, 19, 9, yx::FrameSettings::whole(19, 9));
        EXPECT_EQ(fx::Bytes(truecolour.begin() + 8, truecolour.end()), words);

        ASSERT_TRUE(fx::make_picture(pic, "BMP3", dir.file("p.bmp")));  // 8, 4 or 1 bits
        EXPECT_EQ(exported_any(dir.file("p.bmp"), dir.file("std.act"), dir.file("p.yxg")), truecolour);
        fx::write_file(dir.file("w.bmp"), as_32_bits(fx::read_file(dir.file("t.bmp"))));
        EXPECT_EQ(exported_any(dir.file("w.bmp"), dir.file("std.act"), dir.file("w.yxg")), truecolour);
    }
    // Without it, an 8-bit picture exports the same; other depths are refused.
    fx::Picture pic = fx::pattern_picture(19, 9, 40);
    ASSERT_TRUE(fx::make_picture(pic, "BMP3", dir.file("e.bmp")));
    fx::write_palette(dir.file("std.act"), test_palette(pic));
    EXPECT_EQ(exported(dir.file("e.bmp"), dir.file("std.act"), dir.file("e1.yxg")),
              exported_any(dir.file("e.bmp"), dir.file("std.act"), dir.file("e2.yxg")));
}

// Forms other writers make of the same picture read like the plain one:
// ImageMagick's default 32-bit BMP (colour masks of the plain layout under
// a version 5 header), OS/2 12-byte headers (ImageMagick's BMP2, netpbm's
// ppmtobmp -os2), and a header whose file-size field is 0.
TEST(BmpImage, OtherWritersFormsReadLikeThePlainPicture) {
    fx::ScratchDir dir;
    fx::Picture pic = fx::pattern_picture(21, 9, 40);
    fx::write_palette(dir.file("std.act"), test_palette(pic));
    ASSERT_TRUE(fx::make_picture(pic, "BMP3", dir.file("plain.bmp")));
    const fx::Bytes want = exported_any(dir.file("plain.bmp"), dir.file("std.act"), dir.file("plain.yxg"));
    // exported() carries on after a failure and may return nothing. An empty result here would
    // equal the empty result of a failed export below.
    ASSERT_FALSE(want.empty());
    const std::string p = "'" + dir.file("plain.bmp") + "' ";
    // These commands need ImageMagick and netpbm on the machine; where a tool is missing, the test
    // fails here rather than at a comparison.
    ASSERT_TRUE(fx::run("convert " + p + "-type truecolor -alpha on BMP:'" + dir.file("masks.bmp") + "'"));
    ASSERT_TRUE(fx::run("convert " + p + "-type palette BMP2:'" + dir.file("os2.bmp") + "'"));
    ASSERT_TRUE(fx::run("bmptopnm " + p + "2>/dev/null | ppmtobmp -os2 > '" + dir.file("ppm-os2.bmp") + "' 2>/dev/null"));
    fx::Bytes no_size = fx::read_file(dir.file("plain.bmp"));
    // Bytes 2 to 5 are the file size field. A 0 there has to be read as "not given", unlike the
    // wrong sizes that the first test wants refused.
    for (int i = 2; i < 6; ++i) no_size[i] = 0;
    fx::write_file(dir.file("no-size.bmp"), no_size);
    struct Case {
        const char* file;
        std::uint32_t header, compression;  // as the writer made it
    } cases[] = {{"masks.bmp", 124, 3}, {"os2.bmp", 12, 0}, {"ppm-os2.bmp", 12, 0}, {"no-size.bmp", 40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fx::Bytes file = fx::read_file(dir.file(c.file));
        // The compression field ends at 30 + 4 = 34, so a shorter file could not be read by the
        // checks below.
        ASSERT_GE(file.size(), 34u);
        EXPECT_EQ(fx::le32(file, 14), c.header);
        // A 12-byte header ends at 14 + 12 = 26 and has no compression field; the bytes at 30
        // already belong to what follows it.
        if (c.header != 12) {
            EXPECT_EQ(fx::le32(file, 30), c.compression);
        }
        yx::BmpImage img(dir.file(c.file));
        img.accept_any_depth(true);
        ASSERT_TRUE(img.load()) << img.error_text();
        EXPECT_EQ(img.width(), 21);
        EXPECT_EQ(img.height(), 9);
        EXPECT_EQ(exported_any(dir.file(c.file), dir.file("std.act"), dir.file("x.yxg")), want);
    }
    // Masks of another layout are refused, naming the compression.
    fx::Bytes other = fx::read_file(dir.file("masks.bmp"));
    std::swap(other[54], other[62]);  // red and blue masks traded
    fx::write_file(dir.file("swapped.bmp"), other);
    yx::BmpImage swapped(dir.file("swapped.bmp"));
    swapped.accept_any_depth(true);
    EXPECT_FALSE(swapped.load());
    EXPECT_EQ(swapped.error_text(), "압축된 BMP 파일은 지원하지 않습니다 (BI_BITFIELDS, 32비트)");
}

// Many colours, each to its nearest standard colour exactly as the plain
// search over all 256 picks it, ties to the highest index: palettes of
// spread colours, of repeated colours (every pick a tie), of a few grey
// levels (most of the cube far from any), and pixels on cell edges.
TEST(BmpImage, QuantizedPixelsAreTheirNearestStandardColour) {
    fx::ScratchDir dir;
    unsigned seed = 7;
    // A fixed seed and unsigned wrap-around give the same palettes and pixels on every run. Bits
    // 16 to 23 are used because the low bits of such a generator repeat after a short period. All
    // cases draw from the one seed, so adding or moving a draw changes the data of those after it.
    auto next = [&]() { return seed = seed * 1103515245u + 12345u, static_cast<std::uint8_t>(seed >> 16); };
    struct Case {
        const char* what;
        std::function<std::uint8_t(int)> entry;  // palette byte i of 768
    } cases[] = {
        {"spread", [&](int) { return next(); }},
        {"repeated", [](int i) { return static_cast<std::uint8_t>((i / 3 % 5) * 60); }},
        {"few greys", [](int i) { return static_cast<std::uint8_t>(i / 3 < 4 ? i / 3 * 85 : 0); }},
    };
    // In "repeated", entry n is grey (n % 5) * 60, so each colour is held about 51 times and black
    // must go to index 255. In "few greys", entries 0 to 3 are 0, 85, 170 and 255 and the rest are
    // black, so black goes to 255 there too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        yx::Palette768 pal{};
        for (int i = 0; i < 768; ++i) pal[i] = c.entry(i);
        fx::write_palette(dir.file("std.act"), pal);
        fx::Picture pic;
        pic.width = 97, pic.height = 61;
        // Pixel 0 takes the first branch, so by the time the second one looks back at i / 2 there
        // is an earlier pixel to copy: i = 5 reads pixel 2. For the corners, a drawn 0x5B becomes
        // 0x58 with & 0xF8 and 0x5F with | 7, the two ends of one cell of 8 levels.
        for (int i = 0; i < pic.width * pic.height; ++i) {
            if (i % 7 == 0)  // a cell's corner: channels on multiples of 8, or one below
                pic.pixels.push_back({std::uint8_t(next() & 0xF8), std::uint8_t(next() | 7), std::uint8_t(next() & 0xF8)});
            else if (i % 5 == 0)  // a colour met before
                pic.pixels.push_back(pic.pixels[static_cast<std::size_t>(i / 2)]);
            else
                pic.pixels.push_back({next(), next(), next()});
        }
        ASSERT_TRUE(fx::make_picture(pic, "BMP24", dir.file("q.bmp")));
        fx::Bytes got = exported_any(dir.file("q.bmp"), dir.file("std.act"), dir.file("q.yxg"));
        std::vector<std::uint8_t> want;
        for (const fx::Rgb& px : pic.pixels) want.push_back(fx::reference_nearest(pal, px));
        // Stops before begin() + 8 could point past the end of an export that failed.
        ASSERT_GE(got.size(), 8u);
        EXPECT_EQ(fx::Bytes(got.begin() + 8, got.end()),
                  fx::reference_words(want, pic.width, pic.height, yx::FrameSettings::whole(pic.width, pic.height)));
    }
}

// ImageMagick's default for palette pictures: run-length rows under a
// version 5 header, read like the plain rows of BMP3.
TEST(BmpImage, RunLengthRowsReadLikePlainRows) {
    fx::ScratchDir dir;
    fx::Picture pic = fx::pattern_picture(33, 7, 40);
    ASSERT_TRUE(fx::make_picture(pic, "BMP3", dir.file("plain.bmp")));
    ASSERT_TRUE(fx::run("convert '" + dir.file("plain.bmp") + "' -type palette BMP:'" + dir.file("rle.bmp") + "'"));
    // Confirms that run-length rows were really written; plain rows would pass the comparison
    // below without touching the decoder.
    ASSERT_EQ(fx::le32(fx::read_file(dir.file("rle.bmp")), 30), 1u);  // compression: run-length, 8 bits
    fx::write_palette(dir.file("std.act"), test_palette(pic));
    EXPECT_EQ(exported(dir.file("rle.bmp"), dir.file("std.act"), dir.file("rle.yxg")),
              exported(dir.file("plain.bmp"), dir.file("std.act"), dir.file("plain.yxg")));
}

TEST(BmpRle, DecodesEveryCodeAndCutsWhatOverruns) {
    // A pair is a count and a value; a count of 0 starts a code: 0 ends the row, 1 ends the
    // picture, 2 moves right and up by the next two bytes, and 3 or more copies that many bytes,
    // padded to an even number. In the delta case the 5 leaves x at 1, the move by 1 and 1 leads
    // to x = 2 in the second row, and the 6 lands there. Pixels that were skipped, cut off or
    // never supplied stay 0, as does the row padding.
    const struct {
        const char* what;
        int width, height;
        fx::Bytes data;
        fx::Bytes rows;  // bottom row first, 4-byte strides
    } cases[] = {
        {"runs and end of line", 3, 2, {2, 7, 1, 8, 0, 0, 3, 9, 0, 1}, {7, 7, 8, 0, 9, 9, 9, 0}},
        {"literal with padding", 3, 1, {0, 3, 1, 2, 3, 0, 0, 1}, {1, 2, 3, 0}},
        {"delta skips to zeros", 3, 2, {1, 5, 0, 2, 1, 1, 1, 6}, {5, 0, 0, 0, 0, 0, 6, 0}},
        {"run past the row is cut", 2, 1, {200, 4}, {4, 4, 0, 0}},
        {"rows past the top are cut", 1, 1, {1, 1, 0, 0, 1, 2, 0, 0, 1, 3}, {1, 0, 0, 0}},
        {"data ends in a literal", 4, 1, {0, 4, 1, 2}, {1, 2, 0, 0}},
        {"no data", 2, 1, {}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(yx::decode_rle8(c.data.data(), c.data.size(), c.width, c.height), c.rows) << c.what;
}
