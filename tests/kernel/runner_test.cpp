// The runner's key script and command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner.h"
#include "yxstdlib.h"

namespace {

TEST(KeyScript, ParsesKeysNoneAndCardEvents) {
    std::vector<KeyScriptEvent> ev;
    std::string err;
    ASSERT_TRUE(yxhost_parse_key_script("# demo\n0 -\n10 LEFT+F1\r\n\n20 START  # go\n30 EJECT\n40 INSERT\n", ev, err))
        << err;
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].tick, 0u);
    EXPECT_EQ(ev[0].keys, 0);
    EXPECT_EQ(ev[1].keys, YXC_VK_LEFT | YXC_VK_F1);
    EXPECT_EQ(ev[2].keys, YXC_VK_START);
    EXPECT_EQ(ev[3].kind, KeyScriptEvent::Eject);
    EXPECT_EQ(ev[4].kind, KeyScriptEvent::Insert);
}

TEST(KeyScript, RefusesBadLinesNamingThem) {
    struct Case {
        const char* text;
        const char* needle;
    };
    for (Case c : {Case{"10 JUMP\n", "line 1: unknown key"}, Case{"x LEFT\n", "line 1"},
                   Case{"0 -\n5\n", "line 2"}, Case{"5 LEFT\n3 UP\n", "backwards"},
                   Case{"1 LEFT UP\n", "line 1"}, Case{"-3 LEFT\n", "line 1"},
                   Case{"1 LEFT+\n", "unknown key"}}) {
        std::vector<KeyScriptEvent> ev;
        std::string err;
        EXPECT_FALSE(yxhost_parse_key_script(c.text, ev, err)) << c.text;
        EXPECT_NE(err.find(c.needle), std::string::npos) << c.text << " -> " << err;
    }
}

TEST(KeyScript, RefusesANulByteNamingItsLine) {
    std::vector<KeyScriptEvent> ev;
    std::string err;
    const std::string text("0 LEFT\n5 UP\n7 D\0WN\n", 19);
    EXPECT_FALSE(yxhost_parse_key_script(text, ev, err));
    EXPECT_EQ(err, "line 3: holds a NUL byte (not a text file)");
}

// A byte-order mark opens the first line only; anywhere else it is a bad key.
TEST(KeyScript, SkipsALeadingByteOrderMark) {
    std::vector<KeyScriptEvent> ev;
    std::string err;
    ASSERT_TRUE(yxhost_parse_key_script("\xEF\xBB\xBF# demo\r\n0 LEFT\r\n", ev, err)) << err;
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].keys, YXC_VK_LEFT);
    ASSERT_TRUE(yxhost_parse_key_script("\xEF\xBB\xBF" "5 UP\n", ev, err)) << err;
    EXPECT_EQ(ev[0].tick, 5u);
    EXPECT_FALSE(yxhost_parse_key_script("0 LEFT\n\xEF\xBB\xBF" "5 UP\n", ev, err));
    EXPECT_NE(err.find("line 2"), std::string::npos) << err;
}

}  // namespace
