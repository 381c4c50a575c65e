// End to end: a console application on the runner dials yxnetpeer over a
// pseudo-terminal, authenticates, resolves a name and talks to the echo
// services; wrong credentials are refused with the protocol's error event.
#include <gtest/gtest.h>

#include "net_e2e_support.h"

namespace {

struct Case {
    const char* name;
    const char* auth;     // what the peer demands
    const char* password; // what the console answers with
    bool accepted;
};

class DialUp : public ::testing::TestWithParam<Case> {};

TEST_P(DialUp, RunsTheLink) {
    const Case& c = GetParam();
    PeerProcess peer;
    ASSERT_TRUE(start_peer(YXNETPEER_PATH,
                           {"--quiet", "--auth", c.auth, "--user", "console:s3cret-pass", "--name",
                            "echo.test=192.0.2.1", "--sessions", "1"},
                           peer));
    AppRun run = run_app(NET_E2E_APP_PATH, {"--realtime", "--uart", peer.line},
                         {"NET_E2E_USER=console", std::string("NET_E2E_PASS=") + c.password}, 120);
    stop_peer(peer);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(line_value(run.output, "init"), "0");
    std::string events = " " + line_value(run.output, "events") + " ";
    if (c.accepted) {
        EXPECT_EQ(line_value(run.output, "resolve"), "0 192.0.2.1") << run.output;
        EXPECT_EQ(line_value(run.output, "tcp_connect"), "0") << run.output;
        EXPECT_EQ(line_value(run.output, "tcp_echo"), "ok") << run.output;
        EXPECT_EQ(line_value(run.output, "connected"), "1");
        EXPECT_EQ(line_value(run.output, "udp_echo"), "ok") << run.output;
        // Modem init, dial, LCP up, IP up, in that order.
        EXPECT_NE(events.find(" 0 1 4 5 "), std::string::npos) << events;
        // One announcement per send call: three TCP chunks and a datagram.
        EXPECT_EQ(line_value(run.output, "user_sends"), "4");
    } else {
        EXPECT_EQ(line_value(run.output, "resolve").rfind("-1 ", 0), 0u) << run.output;
        const char* refusal = std::string(c.auth) == "chap" ? " 8 " : " 9 ";
        EXPECT_NE(events.find(refusal), std::string::npos) << events;
        EXPECT_EQ(events.find(" 5 "), std::string::npos) << events;
    }
}

INSTANTIATE_TEST_SUITE_P(Net, DialUp,
                         ::testing::Values(Case{"pap", "pap", "s3cret-pass", true},
                                           Case{"chap", "chap", "s3cret-pass", true},
                                           Case{"pap_wrong_password", "pap", "wrong", false},
                                           Case{"chap_wrong_password", "chap", "wrong", false}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

} // namespace
