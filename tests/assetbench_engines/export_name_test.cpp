#include <gtest/gtest.h>

#include "image/export_name.h"

namespace {

TEST(ExportName, DefaultNameOfAPictureFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"abcdefghijklmnopq.bmp", "abcdefgh"},  // 21 bytes: first 8 + ".bmp", then cut
        {"pic.bmp", "pic"},
        {"my.img.pcx", "my.img"},               // only the last extension goes
        {"twelve__.bmp", "twelve__"},           // 12 bytes stay whole
        {"abcdefgh.ijk.bmp", "abcdefgh"},
        {"noext_but_long_name", "noext_buname"},
        {"그림파일이름입니다.bmp", "그림파일"},  // Hangul is 2 console bytes each
        {"가나다라마바사.bmp", "가나다라"},
    };
    for (auto [file, name] : cases) EXPECT_EQ(yx::default_export_name(file), name) << file;
}

TEST(ExportName, TypedNamesAreCutOnCharacterBoundaries) {
    struct Case {
        const char* typed;
        const char* kept;
        bool cut;
    };
    const Case cases[] = {
        {"abcdefghij", "abcdefgh", true},
        {"abcdefgh", "abcdefgh", false},
        {"abc한글", "abc한글", false},       // 7 bytes
        {"abcdefg한", "abcdefg", true},      // the syllable would take bytes 8 and 9
        {"한글이름입니다", "한글이름", true},
    };
    for (const Case& c : cases) {
        bool cut = false;
        EXPECT_EQ(yx::fit_export_name(c.typed, cut), c.kept) << c.typed;
        EXPECT_EQ(cut, c.cut) << c.typed;
    }
}

}  // namespace
