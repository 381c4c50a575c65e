/*
 * Writes GXF files with yx::write_gxf() into a scratch folder, reads them back and compares the
 * bytes at fixed offsets. A file is an 8-byte head followed by four sections; a section's leading
 * length word counts itself, so its start plus its length gives the next start. An icon lengthens
 * the second section and pushes the rest back. Other tests cover the title, name and icon size
 * checks with their exact texts, the failures of write_gxf(), and the loading of a PCX icon.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "gxf/gxf_builder.h"
#include "gxf/gxf_icon.h"

namespace {

// The step 5 is odd, so the values run through all 256 bytes before they repeat; a program copied
// a few bytes too early or too late would not compare equal.
fx::Bytes program_bytes(std::size_t n) {
    fx::Bytes b;
    for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(i * 5 + 1));
    return b;
}

TEST(GxfBuilder, LayoutWithoutIcon) {
    fx::ScratchDir dir;
    fx::Bytes axf = program_bytes(37);
    fx::write_file(dir.file("a.axf"), axf);
    ASSERT_TRUE(yx::write_gxf(dir.file("g.gxf"), "Demo", dir.file("a.axf"), nullptr));
    fx::Bytes g = fx::read_file(dir.file("g.gxf"));
    const std::uint32_t L = 37;
    // 8 bytes of head, 260, 20 and 260 for three sections, then two words of 4 for the last: 8 +
    // 260 + 20 + 260 + 8 = 556 before the program.
    ASSERT_EQ(g.size(), 556 + L);
    EXPECT_EQ(std::string(g.begin(), g.begin() + 4), "gxf ");
    EXPECT_EQ(fx::le32(g, 4), g.size() - 8);
    EXPECT_EQ(fx::le32(g, 8), 260u);
    EXPECT_EQ(std::string(g.begin() + 12, g.begin() + 16), "Demo");
    EXPECT_EQ(g[16], 0);
    EXPECT_EQ(std::string(g.begin() + 76, g.begin() + 84), "MORVANEX");
    for (std::size_t i = 84; i < 268; ++i) ASSERT_EQ(g[i], 0) << i;
    // 268 is 8 + 260, the end of the first section; this one is 20 long without an icon and ends
    // at 288.
    EXPECT_EQ(fx::le32(g, 268), 20u);
    EXPECT_EQ(fx::le32(g, 272), 32u);
    EXPECT_EQ(fx::le32(g, 276), 32u);
    EXPECT_EQ(fx::le16(g, 280), 0u);
    EXPECT_EQ(fx::le16(g, 282), 0xEF00u);
    EXPECT_EQ(fx::le32(g, 284), 0u);
    EXPECT_EQ(fx::le32(g, 288), 260u);  // section 3 right after section 2
    EXPECT_EQ(fx::le32(g, 548), L + 8);
    EXPECT_EQ(fx::le32(g, 552), L);
    EXPECT_EQ(fx::Bytes(g.begin() + 556, g.end()), axf);
}

TEST(GxfBuilder, LayoutWithIconKeepsThePicturesOwnIndices) {
    fx::ScratchDir dir;
    fx::Bytes axf = program_bytes(3000);  // several copy blocks
    fx::write_file(dir.file("a.axf"), axf);
    fx::Picture pic = fx::pattern_picture(32, 32, 60);
    ASSERT_TRUE(fx::make_picture(pic, "BMP3", dir.file("i.bmp")));
    yx::GxfIcon icon;
    ASSERT_TRUE(icon.load(dir.file("i.bmp"))) << icon.error_text();
    ASSERT_TRUE(icon.is_32x32());
    yx::PixelRows rows = icon.pixel_rows();
    ASSERT_TRUE(yx::write_gxf(dir.file("g.gxf"), "T", dir.file("a.axf"), &rows));
    fx::Bytes g = fx::read_file(dir.file("g.gxf"));
    const std::uint32_t L = 3000;
    // The icon adds 32 x 32 = 1024 bytes to the second section, so 556 grows to 1580 and what
    // followed at 288 moves by 1024.
    ASSERT_EQ(g.size(), 1580 + L);
    EXPECT_EQ(fx::le32(g, 4), 1572 + L);
    EXPECT_EQ(fx::le32(g, 268), 20u + 1024u);
    EXPECT_EQ(fx::le16(g, 280), 1u);
    EXPECT_EQ(fx::le32(g, 284), 1024u);
    EXPECT_EQ(fx::le32(g, 288 + 1024), 260u);
    EXPECT_EQ(fx::le32(g, 548 + 1024), L + 8);
    EXPECT_EQ(fx::le32(g, 552 + 1024), L);
    EXPECT_EQ(fx::Bytes(g.begin() + 556 + 1024, g.end()), axf);

    // The icon words carry the BMP's own indices, not remapped ones.
    fx::Bytes bmp = fx::read_file(dir.file("i.bmp"));
    std::uint32_t off = fx::le32(bmp, 10);
    std::vector<std::uint8_t> idx;
    // BMP rows run bottom up, so picture row y lies at row 31 - y of the file; at 32 bytes a row
    // needs no padding to a multiple of four.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) idx.push_back(bmp[off + (31 - y) * 32 + x]);
    EXPECT_EQ(fx::Bytes(g.begin() + 288, g.begin() + 288 + 1024),
              fx::reference_words(idx, 32, 32, yx::FrameSettings::whole(32, 32)));
}

TEST(GxfBuilder, TitleFillsSixtyFourBytesWithoutTerminator) {
    fx::ScratchDir dir;
    fx::write_file(dir.file("a.axf"), program_bytes(1));
    // The field spans bytes 12 to 75, so a full title ends right before the fixed name at 76, and
    // a reader must stop after 64 bytes instead of looking for a zero.
    std::string title(64, 'T');
    EXPECT_EQ(yx::check_gxf_title(title), "");
    ASSERT_TRUE(yx::write_gxf(dir.file("g.gxf"), title, dir.file("a.axf"), nullptr));
    fx::Bytes g = fx::read_file(dir.file("g.gxf"));
    EXPECT_EQ(std::string(g.begin() + 12, g.begin() + 76), title);
    EXPECT_EQ(g[76], 'M');
}

TEST(GxfBuilder, HangulTitleIsStoredInConsoleCode) {
    fx::ScratchDir dir;
    fx::write_file(dir.file("a.axf"), program_bytes(1));
    ASSERT_TRUE(yx::write_gxf(dir.file("g.gxf"), "한글", dir.file("a.axf"), nullptr));
    fx::Bytes g = fx::read_file(dir.file("g.gxf"));
    const std::uint8_t want[] = {0xC7, 0xD1, 0xB1, 0xDB, 0};
    EXPECT_EQ(fx::Bytes(g.begin() + 12, g.begin() + 17), fx::Bytes(want, want + 5));
}

TEST(GxfBuilder, ChecksAndTheirTexts) {
    fx::ScratchDir dir;
    EXPECT_EQ(yx::check_gxf_title(""), "GXF 파일에 대한 제목이 누락되었습니다");
    EXPECT_EQ(yx::check_gxf_title(std::string(65, 'x')), "GXF 파일 제목의 최대 길이는 64입니다");
    // "가" takes two bytes in the console code but three in UTF-8; counting UTF-8 bytes would give
    // 3 + 62 = 65 and refuse this title.
    EXPECT_EQ(yx::check_gxf_title("가" + std::string(62, 'x')), "");  // 64 console bytes
    EXPECT_NE(yx::check_gxf_title("가" + std::string(63, 'x')), "");  // 65 console bytes
    EXPECT_EQ(yx::check_gxf_executable(dir.file("no.axf")), dir.file("no.axf") + "\nAXF 파일을 찾을 수 없습니다");
    EXPECT_EQ(yx::check_gxf_icon_size(32, 31), "아이콘 파일의 크기는 32 x 32 이어야 합니다");
    EXPECT_EQ(yx::check_gxf_icon_size(32, 32), "");

    // The limit of 8 counts console bytes of the name without its extension; an empty text means
    // the name is accepted.
    const std::pair<const char*, const char*> names[] = {
        {"/d/abcdefgh.gxf", ""},
        {"/d/abcdefghi.gxf", "abcdefghi\n파일 이름은 최대 8자 입니다"},
        {"/d/.gxf", "파일 이름이 부적절합니다"},
        {"/d/한글넷.gxf", ""},  // 6 console bytes
        {"/d/한글넷다섯.gxf", "한글넷다섯\n파일 이름은 최대 8자 입니다"},  // 10
    };
    for (auto [path, text] : names) EXPECT_EQ(yx::check_gxf_name(path), text) << path;
    EXPECT_EQ(yx::gxf_target_path("/d/game"), "/d/game.gxf");
    EXPECT_EQ(yx::gxf_target_path("/d/GAME.GXF"), "/d/GAME.GXF");
    EXPECT_EQ(yx::gxf_target_path("/d/game.bin"), "/d/game.bin.gxf");
}

TEST(GxfBuilder, UnwritableTargetOrMissingProgramFails) {
    fx::ScratchDir dir;
    fx::write_file(dir.file("a.axf"), program_bytes(4));
    EXPECT_FALSE(yx::write_gxf(dir.file("no/such/g.gxf"), "T", dir.file("a.axf"), nullptr));
    EXPECT_FALSE(yx::write_gxf(dir.file("g.gxf"), "T", dir.file("none.axf"), nullptr));
    // The program is never written over, also not under another name.
    fx::write_file(dir.file("p.gxf"), program_bytes(4));
    // The link has another path but leads to the same file, so comparing path strings would not
    // catch it.
    ASSERT_EQ(std::system(("ln -s p.gxf '" + dir.file("l.gxf") + "'").c_str()), 0);
    for (const char* target : {"p.gxf", "l.gxf"}) {
        EXPECT_FALSE(yx::write_gxf(dir.file(target), "T", dir.file("p.gxf"), nullptr)) << target;
        // A refusal that came after opening the target for writing would already have emptied the
        // program.
        EXPECT_EQ(fx::read_file(dir.file("p.gxf")), program_bytes(4)) << target;
    }
}

TEST(GxfIcon, TwentyFourBitPcxIsRefused) {
    fx::ScratchDir dir;
    ASSERT_TRUE(fx::make_picture(fx::pattern_picture(32, 32, 5), "PCX24", dir.file("t.pcx")));
    yx::GxfIcon icon;
    EXPECT_FALSE(icon.load(dir.file("t.pcx")));
    EXPECT_EQ(icon.error_text(), "8bit PCX 파일이 아닙니다");
    EXPECT_FALSE(icon.loaded());
    ASSERT_TRUE(fx::make_picture(fx::pattern_picture(32, 32, 40), "PCX", dir.file("e.pcx")));
    EXPECT_TRUE(icon.load(dir.file("e.pcx"))) << icon.error_text();
    EXPECT_TRUE(icon.is_32x32());
}

}  // namespace
