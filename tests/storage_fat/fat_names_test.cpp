// Names and paths: the 8.3 form, the form of a path and numeric tails.
#include <gtest/gtest.h>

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
