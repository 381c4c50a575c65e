/*
 * Checks the length, conversion and cutting of UTF-8 text measured in console bytes, where a
 * Hangul syllable counts as two.
 */
#include <gtest/gtest.h>

#include "text/console_text.h"

namespace {

TEST(ConsoleText, CountsHangulAsTwoBytes) {
    EXPECT_EQ(yx::console_length("abc"), 3u);
    EXPECT_EQ(yx::console_length("한글"), 4u);
    // The literal is split because a hex escape takes in every hex digit after it, and 'a' is one.
    EXPECT_EQ(yx::to_console_text("가a"), std::string("\xB0\xA1" "a"));
    EXPECT_EQ(yx::to_console_text("\xF0\x9F\x98\x80"), "?");  // no such character
}

TEST(ConsoleText, CutsFallOnCharacterBoundaries) {
    struct Case {
        const char* text;
        std::size_t max;
        const char* head;
        const char* tail;
    };
    // A cut can come out shorter than max: of 7 bytes, three syllables use 6.
    const Case cases[] = {
        {"abcdefghij", 8, "abcdefgh", "cdefghij"},
        {"abc한글def", 8, "abc한글d", "c한글def"},
        {"abcdefg한", 8, "abcdefg", "bcdefg한"},  // the character would take bytes 8 and 9
        {"abcd한글", 5, "abcd", "d한글"},
        {"한글한글한", 7, "한글한", "한글한"},
        {"ab", 8, "ab", "ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(yx::console_head(c.text, c.max), c.head) << c.text;
        EXPECT_EQ(yx::console_tail(c.text, c.max), c.tail) << c.text;
    }
}

}  // namespace
