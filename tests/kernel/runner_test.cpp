// The runner's key script and command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner.h"
#include "yxstdlib.h"

namespace {

// Feeds key script text to yxhost_parse_key_script and checks what comes back: the events of a
// good script, or a false return and an error text for a bad one. No machine is booted, since
// parsing needs only the text.
TEST(KeyScript, ParsesKeysNoneAndCardEvents) {
    std::vector<KeyScriptEvent> ev;
    std::string err;
    ASSERT_TRUE(yxhost_parse_key_script("# demo\n0 -\n10 LEFT+F1\r\n\n20 START  # go\n30 EJECT\n40 INSERT\n", ev, err))
        << err;
    // Seven lines make five events: the comment line and the blank line add none.
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].tick, 0u);
    EXPECT_EQ(ev[0].keys, 0);
    EXPECT_EQ(ev[1].keys, YXC_VK_LEFT | YXC_VK_F1);
    EXPECT_EQ(ev[2].keys, YXC_VK_START);
    EXPECT_EQ(ev[3].kind, KeyScriptEvent::Eject);
    EXPECT_EQ(ev[4].kind, KeyScriptEvent::Insert);
}

// The lines a recording writes read back as the events they came from.
TEST(KeyScript, WrittenLinesReadBackAsTheirEvents) {
    const KeyScriptEvent events[] = {
        {0, KeyScriptEvent::Keys, 0},
        {7, KeyScriptEvent::Keys, YXC_VK_LEFT | YXC_VK_ENTER | YXC_VK_SELECT},
        {9, KeyScriptEvent::Eject, 0},
        {12, KeyScriptEvent::Insert, 0},
        {4000000000u, KeyScriptEvent::End, 0},
    };
    std::string text;
    for (const KeyScriptEvent& e : events) text += yxhost_key_script_line(e) + "\n";
    EXPECT_EQ(text, "0 -\n7 LEFT+ENTER+SELECT\n9 EJECT\n12 INSERT\n4000000000 END\n");
    std::vector<KeyScriptEvent> back;
    std::string err;
    ASSERT_TRUE(yxhost_parse_key_script(text, back, err)) << err;
    ASSERT_EQ(back.size(), 5u);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].tick, events[i].tick);
        EXPECT_EQ(back[i].kind, events[i].kind);
        EXPECT_EQ(back[i].keys, events[i].keys);
    }
}

TEST(KeyScript, RefusesBadLinesNamingThem) {
    struct Case {
        const char* text;
        const char* needle;
    };
    for (Case c : {Case{"10 JUMP\n", "line 1: unknown key"}, Case{"x LEFT\n", "line 1"},
                   Case{"0 -\n5\n", "line 2"}, Case{"5 LEFT\n3 UP\n", "backwards"},
                   Case{"1 LEFT UP\n", "line 1"}, Case{"-3 LEFT\n", "line 1"},
                   Case{"1 LEFT+\n", "unknown key"}, Case{"5 END\n6 UP\n", "line 2: nothing may follow END"}}) {
        std::vector<KeyScriptEvent> ev;
        std::string err;
        EXPECT_FALSE(yxhost_parse_key_script(c.text, ev, err)) << c.text;
        EXPECT_NE(err.find(c.needle), std::string::npos) << c.text << " -> " << err;
    }
}

TEST(KeyScript, RefusesANulByteNamingItsLine) {
    std::vector<KeyScriptEvent> ev;
    std::string err;
    // The length is given because a string built from the bare literal would stop at the NUL. All
    // 19 bytes count, and the NUL sits in the third line.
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
