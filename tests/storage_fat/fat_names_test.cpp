// Names and paths: the 8.3 form, the form of a path and numeric tails.
#include <gtest/gtest.h>

#include <algorithm>

#include "card_fixture.h"
#include "yxstdio/mediafat/mediafat_internal.h"

using namespace fattest;

namespace {

// A result of 1 means the name was shortened; upper-casing alone gives 0. The last dot starts the
// extension and an earlier one is dropped, so a.b.c becomes AB~1 plus C. The tail ~1 leaves six
// bytes of base, or five where the sixth would split a double-byte character.
TEST(FatName, ShortForms) {
    struct Case {
        std::string name;
        const char* fat;
        int changed;
    } cases[] = {
        {"readme.txt", "README  TXT", 0},
        {"ok.txt", "OK      TXT", 0},
        {"OK.TXT", "OK      TXT", 0},
        {"a.b.c", "AB~1    C  ", 1},
        {"abcdefghijkl", "ABCDEF~1   ", 1},
        {"abcdefgh", "ABCDEFGH   ", 0},
        {".", ".          ", 0},
        {"..", "..         ", 0},
        {"abc.", "ABC        ", 0},
        // abcde and two double-byte characters: no character is cut.
        {"abcde\xB0\xA1\xB0\xA2", "ABCDE~1    ", 1},
        {"ab\xB0\xA1\xB0\xA2\xB0\xA3", "AB\xB0\xA1\xB0\xA2\xB0\xA3   ", 0},
        {"ab\xB0\xA1\xB0\xA2\xB0\xA3\xB0\xA4", "AB\xB0\xA1\xB0\xA2~1   ", 1},
    };
    for (const Case& c : cases) {
        // Eight name bytes and three extension bytes, padded with spaces and without a dot; only
        // these 11 are compared.
        ubyte out[12];
        EXPECT_EQ(sm_ConvertToFATName(c.name.c_str(), out), c.changed) << c.name;
        EXPECT_EQ(std::string((const char*)out, 11), c.fat) << c.name;
    }
}

TEST(FatName, PathForms) {
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {
        {"yx:\\", true},
        {"yx:\\dir\\name.txt", true},
        {"yx:\\dir\\", true},
        {"yx:\\abcdefgh.txt", true},
        {"yx:\\x.html", false},       // four-byte extension
        {"yx:\\abcdefghi.t", false},  // '.' beyond index 8
        {"yx:\\abcdefghijklm", false},  // 13 bytes
        {"yx:\\a b", false},
        {"yx:\\a\\\\b", false},  // empty component
        {"yx:dir", false},
        {"yx:\\.hidden", false},
        {"yx:\\a\x01", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sm_CheckPathForm(c.path) >= 0, c.ok) << c.path;
    // Each component is valid by itself, so the refusal comes from the whole: 3 bytes plus 33
    // components of 9 bytes make 300.
    std::string longest = "yx:";
    while (longest.size() < 300) longest += "\\abcdefgh";
    EXPECT_LT(sm_CheckPathForm(longest.c_str()), 0);
}

// The one rule for card names, in the bytes the card stores (KS C 5601:
// 그 B1D7, 림 B8B2, 파 C6C4, 일 C0CF; 0xE5 0xA1 is a Hanja of row 0xE5).
TEST(CardNameRule, Verdicts) {
    struct Case {
        std::string name;
        int verdict;
    } cases[] = {
        {"readme.txt", CARD_NAME_OK},
        {"ABCDEFGH.BIN", CARD_NAME_OK},
        {"a", CARD_NAME_OK},
        {"~x!#$%&'.()-", CARD_NAME_OK},
        {"@^_`{}.x", CARD_NAME_OK},
        {"\xB1\xD7\xB8\xB2.bmp", CARD_NAME_OK},                  // 그림.bmp: 2 characters
        {"\xB1\xD7\xB8\xB2\xC6\xC4\xC0\xCF.bmp", CARD_NAME_OK},  // 그림파일.bmp: 12 card bytes
        {"\xB1\xD7\xB8\xB2\xC6\xC4", CARD_NAME_OK},              // 3 syllables, no extension
        {"x.\xB1\xD7", CARD_NAME_OK},                             // a syllable in the extension
        {"\xE5\xA1x.txt", CARD_NAME_OK},                          // 0xE5 lead byte first
        {"\xB1\xD7\xB8\xB2\xC6\xC4\xC0\xCF\xB1\xD7", CARD_NAME_LONG},  // 5 syllables, 10 bytes
        {"abcdefghi", CARD_NAME_LONG},
        {"abc.html", CARD_NAME_LONG},
        {"abcdefg\xB1\xD7", CARD_NAME_LONG},  // the 8th byte would cut a character
        {"", CARD_NAME_EMPTY},
        {".txt", CARD_NAME_DOT},
        {"a.b.c", CARD_NAME_DOT},
        {"abc.", CARD_NAME_DOT},
        {".", CARD_NAME_DOT},
        {"..", CARD_NAME_DOT},
        {"x+y.txt", CARD_NAME_CHAR},
        {"a[1].txt", CARD_NAME_CHAR},
        {"a b", CARD_NAME_CHAR},
        {"a,b", CARD_NAME_CHAR},
        {"a;b=c", CARD_NAME_CHAR},
        {"q?", CARD_NAME_CHAR},
        {"a\"b", CARD_NAME_CHAR},
        {"a|b", CARD_NAME_CHAR},
        {"a\x01", CARD_NAME_CHAR},
        {"a\x7F", CARD_NAME_CHAR},
        {"a\x05", CARD_NAME_CHAR},
        {"\x80x", CARD_NAME_DOUBLE},            // raw byte, not a lead byte
        {"GAM\xB7X\xB3", CARD_NAME_DOUBLE},    // lead bytes followed by ASCII
        {"ab\xB0", CARD_NAME_DOUBLE},           // a lead byte at the end
        {"\xA2\xE6.x", CARD_NAME_DOUBLE},      // a pair the table leaves unassigned
        {"\xFE\xA1", CARD_NAME_DOUBLE},        // lead byte past the table
        {"\xB0.\xA1", CARD_NAME_DOUBLE},       // a pair cut by the dot
    };
    for (const Case& c : cases)
        EXPECT_EQ(smCheckCardName(c.name.data(), (udword)c.name.size()), c.verdict) << c.name;
}

// The device file system refuses the characters FAT forbids through the
// same rule, and stores every legal name, 0xE5 lead bytes included.
TEST(CardNameRule, FileSystemRefusesForbiddenCharacters) {
    std::string img = make_blank_image(DI_4M, "forbidden");
    boot_with_card(img, true);
    F_HANDLE h;
    for (const char* bad : {"yx:\\x+y.txt", "yx:\\a[1].txt", "yx:\\a,b", "yx:\\a;b", "yx:\\a=b", "yx:\\a|b",
                            "yx:\\a<b", "yx:\\a\"b", "yx:\\a*b", "yx:\\a?b", "yx:\\a\x7f"}) {
        EXPECT_EQ(YxFileCreate(bad, NOT_IF_EXIST, &h), ERR_INVALID_PARAM) << bad;
        EXPECT_EQ(YxDirCreate(bad, 0), ERR_INVALID_PARAM) << bad;
    }
    ASSERT_EQ(YxFileCreate("yx:\\\xE5\xA1x.txt", NOT_IF_EXIST, &h), SM_OK);
    ASSERT_EQ(YxFileClose(h), SM_OK);
    ASSERT_EQ(YxDirCreate("yx:\\\xB1\xD7\xB8\xB2", 0), SM_OK);
    std::vector<std::string> names = list_dir("yx:\\");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"\xB1\xD7\xB8\xB2", "\xE5\xA1X.TXT"}));
    YXFILEATTR a{};
    EXPECT_EQ(YxFileAttr("yx:\\\xE5\xA1x.txt", &a), SM_OK);
    std::remove(img.c_str());
}

// A trailing backslash is passed over, so a directory path yields the directory's own name rather
// than an empty one.
TEST(FatName, LastName) {
    char last[16];
    ASSERT_EQ(sm_ExtractLastName("yx:\\game\\data.bin", last), SM_OK);
    EXPECT_STREQ(last, "data.bin");
    ASSERT_EQ(sm_ExtractLastName("yx:\\game\\", last), SM_OK);
    EXPECT_STREQ(last, "game");
}

// Both names shorten to ABCDEF~1. Creating by path does not try the next tail, so the second
// create is refused and the listing keeps one entry.
TEST(FatName, LongNamesShareTheirShortForm) {
    std::string img = make_blank_image(DI_4M, "shared");
    boot_with_card(img, true);
    F_HANDLE h;
    ASSERT_EQ(YxFileCreate("yx:\\abcdefghijkl", NOT_IF_EXIST, &h), SM_OK);
    ASSERT_EQ(YxFileClose(h), SM_OK);
    EXPECT_EQ(YxFileCreate("yx:\\abcdefghijxx", NOT_IF_EXIST, &h), ERR_FILE_EXIST);
    EXPECT_EQ(list_dir("yx:\\"), std::vector<std::string>{"ABCDEF~1"});
    std::remove(img.c_str());
}

// Entries added under a shortened name take the next free tail; '~' moves
// left when the number gains a digit.
TEST(FatName, NumericTails) {
    std::string img = make_blank_image(DI_4M, "tails");
    boot_with_card(img, true);
    sFILE_STAT st{};
    st.attr = ATTRIB_FILE;
    // Twelve adds cross from one digit to two: LONGNA~9 and LONGN~10 both fill eight bytes, so the
    // base gives up one letter.
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(sm_AddToDirEntry(0, ROOT_HANDLE, "longnamex.txt", nullptr, &st, 0, 0, 0), SM_OK) << i;
    }
    std::vector<std::string> names = list_dir("yx:\\");
    // An assert, since the indexes up to 11 below need all twelve names.
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names[0], "LONGNA~1.TXT");
    EXPECT_EQ(names[8], "LONGNA~9.TXT");
    EXPECT_EQ(names[9], "LONGN~10.TXT");
    EXPECT_EQ(names[11], "LONGN~12.TXT");
    // An unshortened name that exists is refused.
    EXPECT_EQ(sm_AddToDirEntry(0, ROOT_HANDLE, "LONGNA~1.TXT", nullptr, &st, 0, 0, 0), ERR_FILE_EXIST);
    std::remove(img.c_str());
}

}  // namespace
