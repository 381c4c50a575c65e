// End to end: a console application on the runner dials yxnetpeer over a
// pseudo-terminal, authenticates, resolves a name and talks to the echo
// services; wrong credentials are refused with the protocol's error event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net_e2e_support.h"

namespace {

struct Case {
    const char* name;
    std::vector<std::string> peer;    // yxnetpeer options beyond the user and name
    std::vector<std::string> console; // the console application's settings
    bool link_up;
    const char* events;               // in this order among the events seen
};

class DialUp : public ::testing::TestWithParam<Case> {};

TEST_P(DialUp, RunsTheLink) {
    const Case& c = GetParam();
    PeerProcess peer;
    std::vector<std::string> args{"--quiet", "--user", "console:s3cret-pass", "--name", "echo.test=192.0.2.1",
                                  "--sessions", "1"};
    args.insert(args.end(), c.peer.begin(), c.peer.end());
    ASSERT_TRUE(start_peer(YXNETPEER_PATH, args, peer));
    std::vector<std::string> env{"NET_E2E_USER=console", "NET_E2E_PASS=s3cret-pass"};
    env.insert(env.end(), c.console.begin(), c.console.end());
    AppRun run = run_app(NET_E2E_APP_PATH, {"--realtime", "--uart", peer.line}, env, 120);
    stop_peer(peer);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(line_value(run.output, "init"), "0");
    std::string events = " " + line_value(run.output, "events") + " ";
    EXPECT_NE(events.find(c.events), std::string::npos) << events;
    if (c.link_up) {
        EXPECT_EQ(line_value(run.output, "resolve"), "0 192.0.2.1") << run.output;
        EXPECT_EQ(line_value(run.output, "tcp_connect"), "0") << run.output;
        EXPECT_EQ(line_value(run.output, "tcp_echo"), "ok") << run.output;
        EXPECT_EQ(line_value(run.output, "connected"), "1");
        EXPECT_EQ(line_value(run.output, "udp_echo"), "ok") << run.output;
        // One announcement per send call: three TCP chunks and a datagram.
        EXPECT_EQ(line_value(run.output, "user_sends"), "4");
    } else {
        EXPECT_EQ(line_value(run.output, "resolve").rfind("-1 ", 0), 0u) << run.output;
        EXPECT_EQ(events.find(" 5 "), std::string::npos) << "no IP up: " << events;
    }
}

// Events: 0 modem init, 1 dial, 2 hang-up, 3 time-out, 4 LCP up, 5 IP up,
// 7 PPP quit, 8 CHAP refused, 9 PAP refused.
INSTANTIATE_TEST_SUITE_P(
    Net, DialUp,
    ::testing::Values(Case{"pap", {"--auth", "pap"}, {}, true, " 0 1 4 5 "},
                      Case{"chap", {"--auth", "chap"}, {}, true, " 0 1 4 5 "},
                      Case{"direct_cable", {"--auth", "pap"}, {"NET_E2E_PHONE=-"}, true, " 4 5 "},
                      Case{"pap_wrong_password", {"--auth", "pap"}, {"NET_E2E_PASS=wrong"}, false, " 4 9 7 2 "},
                      Case{"chap_wrong_password", {"--auth", "chap"}, {"NET_E2E_PASS=wrong"}, false, " 4 8 7 2 "},
                      Case{"line_busy", {"--dial-reply", "BUSY"}, {}, false, " 0 1 2 "},
                      Case{"no_answer", {"--dial-reply", ""}, {"NET_E2E_LINE_TMO=1024"}, false, " 0 1 3 2 "}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Name lookups that give no address: a server that says "no such name" is
// EADDRNOTAVAIL at once, a server that never answers ETIMEDOUT after its
// tries (the console's error numbers, yxnet.h).
TEST(DialUpNames, NoSuchNameAndNoAnswerAreTold) {
    struct NameCase {
        const char* name;
        std::vector<std::string> peer;
        const char* host;
        long error;
    } cases[] = {
        {"no such name", {}, "nosuch.test", 19},
        {"no answer", {"--dns-silent"}, "echo.test", 2},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        PeerProcess peer;
        std::vector<std::string> args{"--quiet", "--user", "console:pw", "--name", "echo.test=192.0.2.1"};
        args.insert(args.end(), c.peer.begin(), c.peer.end());
        ASSERT_TRUE(start_peer(YXNETPEER_PATH, args, peer));
        AppRun run = run_app(NET_E2E_APP_PATH, {"--realtime", "--uart", peer.line},
                             {"NET_E2E_USER=console", "NET_E2E_PASS=pw", std::string("NET_E2E_HOST=") + c.host}, 60);
        stop_peer(peer);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string err = line_value(run.output, "resolve_error");
        EXPECT_EQ(err.substr(0, err.find(' ')), std::to_string(c.error)) << run.output;
    }
}

} // namespace
