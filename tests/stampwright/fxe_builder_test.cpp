// The FXE layout, the scramble, the export's checks and refused images.
#include <cstring>

#include "fxe/fxe_builder.h"
#include "fxe_fixture.h"

namespace swtest {
namespace {

// Exports a small program image and icon as an FXE file, compares the bytes with the expected
// layout, then checks what must be refused. The fixture holds one valid request; tests change part
// of it and pass it to check_fxe_request or write_fxe, where a refusal names the field at fault
// and must leave no target behind. The images come from make_image, whose header words set the two
// region lengths. The base SetUp has to run first, because it creates the folder the inputs are
// written to.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    // The top byte is widened before its shift: as a promoted int, a value of 0x80 or more would
    // be shifted into the sign bit. The bytes 64 04 00 00 give 0x464, which is 1124.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

class FxeBuilder : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        // icon32() writes icon.bmp as it runs, so the icon_path set below names the file this icon
        // was loaded from.
        ASSERT_TRUE(icon_.load(icon32().string()).ok());
        // 40 code bytes, the 28-byte header among them, and 12 data bytes make a file of 52 bytes.
        request_.image_path = file("prog.bin", make_image(40, 12)).string();
        request_.icon_path = (root_ / "icon.bmp").string();
        // Borrowed, not owned: copies of the request point at this same icon_.
        request_.icon = &icon_;
        request_.title = "Game";
    }
    Bytes export_bytes(const yx::FxeRequest& r) {
        // The name is the same on each call, so a second export in one test overwrites the first.
        fs::path target = root_ / "out.fxe";
        yx::FxeProblem p = yx::write_fxe(target.string(), r);
        EXPECT_TRUE(p.ok()) << p.message;
        return bytes(target);
    }
    yx::FxeIcon icon_;
    yx::FxeRequest request_;
};

TEST(FxeScramble, CodeMixedWithDataModuloItsLength) {
    // Lc = 8, Ld = 3: data written first, inverted; code bytes 0, 3, 6 mixed
    // with data byte 0, bytes 1, 4, 7 with data byte 1, bytes 2, 5 with 2.
    yx::FxeImage image;
    image.lc = 8;
    image.ld = 3;
    image.regions = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0xA0, 0x0B, 0xFF};
    // The data inverts to 0x5F, 0xF4, 0x00, but the code is mixed with the data as it was before
    // inversion: code byte 3 takes data byte 3 % 3 = 0 and becomes 0x13 ^ 0xA0.
    const Bytes expect = {0x5F, 0xF4, 0x00,
                          0x10 ^ 0xA0, 0x11 ^ 0x0B, 0x12 ^ 0xFF, 0x13 ^ 0xA0,
                          0x14 ^ 0x0B, 0x15 ^ 0xFF, 0x16 ^ 0xA0, 0x17 ^ 0x0B};
    EXPECT_EQ(yx::scramble_fxe_image(image), expect);
}

TEST_F(FxeBuilder, FileLayout) {
    const Bytes image = make_image(40, 12);
    const Bytes f = export_bytes(request_);
    // 12 bytes before the title, 32 + 32 + 16 bytes of text, 1024 icon bytes and two 4-byte
    // lengths come to 1124; the regions follow.
    ASSERT_EQ(f.size(), 1124u + 40 + 12);
    EXPECT_EQ(std::memcmp(f.data(), "fxe ", 4), 0);
    EXPECT_EQ(le32(f, 4), 1124u + 52);
    EXPECT_EQ(le32(f, 8), 1108u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[12])), "Game");
    EXPECT_EQ(Bytes(f.begin() + 44, f.begin() + 92), Bytes(48, 0));  // empty author and reserved
    // Icon column words: column 0 bottom row first, the BMP's own indices.
    EXPECT_EQ(f[92], 0 + 8 * (31 % 4));       // (0, 31)
    EXPECT_EQ(f[93], 0 + 8 * (30 % 4));       // (0, 30)
    // Row 0 carries the extra 100 of the standard icon, so columns stored top row first would show
    // it at byte 92 instead.
    EXPECT_EQ(f[92 + 31], 100);               // (0, 0), last byte of the column
    EXPECT_EQ(f[92 + 32], 1 + 8 * (31 % 4));  // column 1 starts at its bottom row
    // Code length first, data length second, although the regions themselves are stored the other
    // way round.
    EXPECT_EQ(le32(f, 1116), 40u);
    EXPECT_EQ(le32(f, 1120), 12u);
    // The header words are code bytes and are scrambled like the rest.
    for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(f[1124 + k], std::uint8_t(~image[40 + k])) << k;
    // Code starts at 1124 + 12 = 1136. Code byte 13, for example, is mixed with image byte 40 + 13
    // % 12 = 41.
    for (std::size_t i = 0; i < 40; ++i)
        EXPECT_EQ(f[1136 + i], std::uint8_t(image[i] ^ image[40 + i % 12])) << i;
}

TEST_F(FxeBuilder, BytesAfterTheRegionsAreNotTaken) {
    const Bytes exact = export_bytes(request_);
    // make_image fills the first 52 bytes as before, so only a reader that went by the file size
    // would give a different export.
    request_.image_path = file("longer.bin", make_image(40, 12, 333)).string();
    EXPECT_EQ(export_bytes(request_), exact);
}

TEST_F(FxeBuilder, TextsAreTrimmedAndZeroFilled) {
    request_.title = "  My Game \t";
    request_.author = " me ";
    request_.reserved = "r";
    const Bytes f = export_bytes(request_);
    Bytes expect = {'M', 'y', ' ', 'G', 'a', 'm', 'e'};
    expect.resize(32, 0);
    // Comparing the whole field covers the zero fill as well; the space inside the title stays.
    EXPECT_EQ(Bytes(f.begin() + 12, f.begin() + 44), expect);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[44])), "me");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[76])), "r");
}

TEST_F(FxeBuilder, KoreanTitleIsStoredInConsoleBytes) {
    request_.title = "한글";
    const Bytes f = export_bytes(request_);
    EXPECT_EQ(Bytes(f.begin() + 12, f.begin() + 17), (Bytes{0xC7, 0xD1, 0xB1, 0xDB, 0}));
}

// Where a case spoils two fields, the second belongs to a later check, so the expected field comes
// back only if the earlier check ran first. The other cases sit just past one length limit.
// Sixteen syllables are 32 bytes in the console's encoding, so the limit counts bytes, not
// characters.
TEST_F(FxeBuilder, ChecksRunInOrder) {
    struct Case {
        const char* what;
        void (*spoil)(yx::FxeRequest&);
        yx::FxeField field;
        const char* message;
    } cases[] = {
        {"no image", [](yx::FxeRequest& r) { r.image_path += ".none"; r.icon_path = ""; },
         yx::FxeField::Image, "AXF 파일을 찾을 수 없습니다"},
        {"no icon file", [](yx::FxeRequest& r) { r.icon_path += ".none"; r.title = ""; },
         yx::FxeField::Icon, "ICON 파일을 찾을 수 없습니다"},
        {"icon not loaded", [](yx::FxeRequest& r) { r.icon = nullptr; r.title = ""; },
         yx::FxeField::Icon, "올바른 ICON 비트맵을 로드하지 않았습니다"},
        {"blank title", [](yx::FxeRequest& r) { r.title = "   "; r.author = std::string(40, 'a'); },
         yx::FxeField::Title, "31자 이내의 타이틀을 입력해야 합니다"},
        {"32-byte title", [](yx::FxeRequest& r) { r.title = std::string(32, 't'); },
         yx::FxeField::Title, "31자 이내의 타이틀을 입력해야 합니다"},
        {"16 Hangul syllables", [](yx::FxeRequest& r) { r.title = "가나다라마바사아자차카타파하가나"; },
         yx::FxeField::Title, "31자 이내의 타이틀을 입력해야 합니다"},
        {"32-byte author", [](yx::FxeRequest& r) { r.author = std::string(32, 'a'); },
         yx::FxeField::Author, "31자 이내의 저작자 정보를 입력해야 합니다"},
        {"16-byte reserved", [](yx::FxeRequest& r) { r.reserved = std::string(16, 'r'); },
         yx::FxeField::Reserved, "15자 이내의 예약 정보를 입력해야 합니다"},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one case's damage out of the next.
        yx::FxeRequest r = request_;
        c.spoil(r);
        yx::FxeProblem p = yx::check_fxe_request(r);
        EXPECT_EQ(p.field, c.field) << c.what;
        EXPECT_EQ(p.message, c.message) << c.what;
        // The checks have to pass before the target is opened, or a refusal would leave a file
        // behind.
        EXPECT_FALSE(yx::write_fxe((root_ / "refused.fxe").string(), r).ok()) << c.what;
        EXPECT_FALSE(fs::exists(root_ / "refused.fxe")) << c.what;
    }
}

TEST_F(FxeBuilder, LongestTextsAreAccepted) {
    // 33 characters as typed, 31 after trimming: the limit applies to the trimmed text.
    request_.title = " " + std::string(31, 't') + " ";
    request_.author = "";
    EXPECT_TRUE(yx::check_fxe_request(request_).ok());
    request_.author = std::string(31, 'a');
    request_.reserved = std::string(15, 'r');
    request_.title = "가나다라마바사아자차카타파하가";  // 15 syllables, 30 bytes
    const Bytes f = export_bytes(request_);
    // The 30 title bytes fill offsets 12 to 41, so 42 holds the first zero. The longest author and
    // reserved texts still leave one zero at the end of their fields.
    EXPECT_NE(f[12 + 29], 0);
    EXPECT_EQ(f[12 + 30], 0);
    EXPECT_EQ(f[44 + 30], 'a');
    EXPECT_EQ(f[44 + 31], 0);
    EXPECT_EQ(f[76 + 14], 'r');
    EXPECT_EQ(f[76 + 15], 0);
}

// The scramble takes a remainder by the data length, so that length cannot be 0. The 8 + 3 case
// gets 40 extra bytes so that the file, at 51 bytes, holds a whole header and only its regions are
// too small. The cut file has 51 bytes where its header asks for 52.
TEST_F(FxeBuilder, ImagesTheScrambleCannotTakeAreRefused) {
    Bytes wrapped = make_image(40, 12);
    wrapped[8] = 0;  // w2 below w1: the code length wraps
    const Bytes whole = make_image(40, 12);
    const struct {
        const char* what;
        Bytes image;
    } cases[] = {
        {"empty data region", make_image(40, 0)},
        {"regions below 28 bytes", make_image(8, 3, 40)},
        {"file shorter than the regions", Bytes(whole.begin(), whole.end() - 1)},
        {"no whole header", Bytes(20, 1)},
        {"code length wraps", wrapped},
    };
    for (const auto& c : cases) {
        request_.image_path = file("bad.bin", c.image).string();
        yx::FxeImage image;
        yx::FxeProblem p = yx::read_fxe_image(request_.image_path, image);
        EXPECT_EQ(p.field, yx::FxeField::Image) << c.what;
        EXPECT_FALSE(p.message.empty()) << c.what;
        EXPECT_FALSE(yx::write_fxe((root_ / "bad.fxe").string(), request_).ok()) << c.what;
        EXPECT_FALSE(fs::exists(root_ / "bad.fxe")) << c.what;
    }
}

TEST_F(FxeBuilder, ElfFilesAreRecognised) {
    EXPECT_TRUE(yx::is_elf_file(file("prog.axf", {0x7F, 'E', 'L', 'F', 1, 1}).string()));
    // The image starts with the bytes 00 00 00 EA, its first word in little-endian order.
    EXPECT_FALSE(yx::is_elf_file(request_.image_path));
    EXPECT_FALSE(yx::is_elf_file((root_ / "none").string()));
}

TEST_F(FxeBuilder, TargetThatCannotBeCreated) {
    // The request itself is valid, so the problem falls on the target; its missing parent folder
    // must not be created.
    yx::FxeProblem p = yx::write_fxe((root_ / "no" / "out.fxe").string(), request_);
    EXPECT_EQ(p.field, yx::FxeField::Target);
    EXPECT_FALSE(p.message.empty());
    EXPECT_FALSE(fs::exists(root_ / "no"));
}

TEST_F(FxeBuilder, ExistingTargetIsReplaced) {
    // Longer than the new 1176 bytes, so writing without truncation would leave a tail and show in
    // the size.
    file("out.fxe", Bytes(5000, 0xEE));
    EXPECT_EQ(export_bytes(request_).size(), 1124u + 52);
}

TEST_F(FxeBuilder, IconLoadMessages) {
    // The last two pictures are wrong in both size and depth, which pins the order: size is
    // checked before bits.
    const struct {
        const char* what;
        Bytes picture;
        const char* message;
    } cases[] = {
        {"not a picture", Bytes(100, 'x'), "비트맵을 읽는 중 오류가 발생했습니다"},
        {"33 wide", make_bmp(33, 32, 8, [](int, int) { return 1; }),
         "아이콘 파일의 크기는 32 x 32 이어야 합니다"},
        {"16 high", make_bmp(32, 16, 8, [](int, int) { return 1; }),
         "아이콘 파일의 크기는 32 x 32 이어야 합니다"},
        {"24 bits", make_bmp(32, 32, 24, [](int, int) { return 1; }), "8BIT 파일만 취급합니다"},
        {"4 bits", make_bmp(32, 32, 4, [](int x, int) { return std::uint8_t(x); }), "8BIT 파일만 취급합니다"},
        {"4 bits and 16 high", make_bmp(32, 16, 4, [](int, int) { return 1; }),
         "아이콘 파일의 크기는 32 x 32 이어야 합니다"},
        {"24 bits and 33 wide", make_bmp(33, 32, 24, [](int, int) { return 1; }),
         "아이콘 파일의 크기는 32 x 32 이어야 합니다"},
    };
    for (const auto& c : cases) {
        yx::FxeIcon icon;
        // A good icon goes in first so that the failed load has something to drop.
        ASSERT_TRUE(icon.load(icon32().string()).ok());
        yx::FxeProblem p = icon.load(file("p.bmp", c.picture).string());
        EXPECT_EQ(p.field, yx::FxeField::Icon) << c.what;
        EXPECT_EQ(p.message, c.message) << c.what;
        EXPECT_FALSE(icon.loaded()) << c.what;  // the previous icon is dropped too
    }
}

}  // namespace
}  // namespace swtest
