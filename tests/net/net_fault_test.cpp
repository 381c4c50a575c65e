// End to end on a faulty line: a relay between the console and yxnetpeer
// hangs up, falls silent or passes a Terminate-Request in the middle of a
// TCP echo. The console must notice, fail the socket with the right error,
// report the link's end and dial again; connects and negotiation that get no
// answer must end after their own time-outs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net_e2e_support.h"
#include "net_hdlc.h"
#include "net_relay.h"
#include "yxlock.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Console-side error numbers and events (yxnet.h).
const int kETIMEDOUT = 2, kECONNRESET = 8;
const int kPppQuit = 7, kHangUp = 2, kTimeOut = 3, kDial = 1;

const std::vector<std::string> kPeerArgs{"--quiet", "--user", "console:pw", "--name", "echo.test=192.0.2.1"};
const std::vector<std::string> kConsoleEnv{"NET_E2E_USER=console", "NET_E2E_PASS=pw"};

std::vector<long> numbers(const std::string& text) {
    std::vector<long> v;
    std::istringstream in(text);
    for (long x; in >> x;) v.push_back(x);
    return v;
}

struct RelayRun {
    AppRun app;
    std::string console_bytes;
    std::string after_fault;
    bool faulted = false;
};

RelayRun run_through_relay(const RelayFault& fault, std::vector<std::string> env, int timeout_s) {
    RelayRun r;
    LineRelay relay(YXNETPEER_PATH, kPeerArgs);
    if (!relay.start(fault)) return r;
    env.insert(env.end(), kConsoleEnv.begin(), kConsoleEnv.end());
    r.app = run_app(NET_E2E_APP_PATH, {"--realtime", "--uart", relay.console_line()}, env, timeout_s);
    relay.stop();
    r.console_bytes = relay.console_bytes();
    r.after_fault = relay.console_bytes_after_fault();
    r.faulted = relay.faulted();
    return r;
}

// Time from the first event `a` to the first event `b` after it, -1 when
// either is missing.
long between(const std::string& output, int a, int b) {
    std::vector<long> ev = numbers(line_value(output, "events"));
    std::vector<long> ms = numbers(line_value(output, "event_ms"));
    for (size_t i = 0; i < ev.size() && i < ms.size(); ++i)
        if (ev[i] == a)
            for (size_t j = i + 1; j < ev.size() && j < ms.size(); ++j)
                if (ev[j] == b) return ms[j] - ms[i];
    return -1;
}

// LCP echo supervision for the silent-line cases: an echo a second, the
// link down after three unanswered, so silence is noticed within seconds
// and the tests wait on that event, not on the ten-second default.
const char kQuickKeepAlive[] = "NET_E2E_KEEPALIVE=1 3";

struct FaultCase {
    const char* name;
    RelayFault fault;
    int error;          // the echo's socket error
    long max_stall_ms;  // how long the socket may stay stuck first
    bool redial;        // a new connection works afterwards
};

class LineFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LineFault, EndsTheLinkAndDialsAgain) {
    const FaultCase& c = GetParam();
    std::vector<std::string> env{"NET_E2E_MODE=fault", "NET_E2E_LINE_TMO=3072", kQuickKeepAlive};
    if (c.redial) env.push_back("NET_E2E_REDIAL=1");
    RelayRun r = run_through_relay(c.fault, env, 120);
    ASSERT_TRUE(r.faulted) << r.app.output;
    ASSERT_EQ(r.app.status, 0) << r.app.output;
    std::vector<long> echo = numbers(line_value(r.app.output, "fault_echo"));
    ASSERT_EQ(echo.size(), 3u) << r.app.output;
    EXPECT_GT(echo[0], 0) << "the echo ran before the fault";
    EXPECT_LT(echo[0], 8 << 20) << "the fault ended it";
    EXPECT_EQ(echo[1], c.error) << r.app.output;
    EXPECT_LE(echo[2], c.max_stall_ms) << r.app.output;
    EXPECT_EQ(line_value(r.app.output, "fault_intact"), "1");
    // The link's end is reported, and (redial) a second dial follows.
    std::string events = " " + line_value(r.app.output, "events") + " ";
    EXPECT_NE(events.find(" 5 7 2 "), std::string::npos) << events;
    if (c.redial) {
        EXPECT_NE(events.find(" 5 7 2 0 1 4 5 "), std::string::npos) << events;
        EXPECT_EQ(line_value(r.app.output, "redial_echo"), "ok") << r.app.output;
    }
}

RelayFault fault_after(size_t bytes, bool hang_up, bool silence, bool terminate, bool new_peer) {
    RelayFault f;
    f.after_console_bytes = bytes;
    f.hang_up = hang_up;
    f.silence = silence;
    f.terminate = terminate;
    f.new_peer = new_peer;
    return f;
}

RelayFault restart_after(size_t bytes) {
    RelayFault f = fault_after(bytes, false, false, false, false);
    f.restart = true;
    return f;
}

// Silence until the console notices and hangs up; a fresh peer answers then.
RelayFault silence_then_new_peer(size_t bytes) {
    RelayFault f = fault_after(bytes, false, true, false, true);
    f.silence_until_hangup = true;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Net, LineFault,
    ::testing::Values(
        // The far end goes away: the port reports it, the link ends at once.
        FaultCase{"peer_hangs_up", fault_after(200000, true, false, false, true), kECONNRESET, 1000, true},
        // The peer asks to terminate: link down at once, not after LCP's timers.
        FaultCase{"peer_terminates", fault_after(200000, false, true, true, false), kECONNRESET, 1000, false},
        FaultCase{"peer_terminates_then_answers_again", fault_after(200000, false, false, true, true), kECONNRESET,
                  1000, true},
        // The peer starts its negotiation over (a pppd restarted on the
        // line): the link ends at once, reported, and is dialled again.
        FaultCase{"peer_restarts", restart_after(200000), kECONNRESET, 1000, true},
        // Nothing more arrives: LCP echoes go unanswered (one a second,
        // three missed), the link ends within seconds.
        FaultCase{"line_falls_silent", fault_after(200000, false, true, false, false), kETIMEDOUT, 10000, false},
        // The same, and the line comes back: the next call dials again
        // rather than failing at once.
        FaultCase{"line_falls_silent_then_answers_again", silence_then_new_peer(200000), kETIMEDOUT, 10000, true}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST(LineFault, HangUpFollowsTheHayesEscape) {
    // After a Terminate-Request the console leaves data mode the Hayes way,
    // and the same peer, a modem again, takes the next dial.
    RelayRun r = run_through_relay(fault_after(200000, false, false, true, false),
                                   {"NET_E2E_MODE=fault", "NET_E2E_REDIAL=1"}, 60);
    ASSERT_TRUE(r.faulted);
    ASSERT_EQ(r.app.status, 0) << r.app.output;
    size_t plus = r.after_fault.find("+++");
    ASSERT_NE(plus, std::string::npos) << r.app.output;
    EXPECT_NE(r.after_fault.find("ATH\r", plus), std::string::npos);
    EXPECT_EQ(line_value(r.app.output, "redial_echo"), "ok") << r.app.output;
}

TEST(LineTimeOuts, ConnectWithoutAnswerTimesOut) {
    // The socket's SO_SNDTIMEO (2 s here) bounds the connect; the SYNs go
    // unanswered, so it is the time-out that ends it, not lwIP's SYN limit.
    RelayRun r = run_through_relay(RelayFault{}, {"NET_E2E_MODE=connect_timeout", "NET_E2E_CONNECT_MS=2000"}, 90);
    ASSERT_EQ(r.app.status, 0) << r.app.output;
    std::vector<long> c = numbers(line_value(r.app.output, "connect"));
    ASSERT_EQ(c.size(), 3u) << r.app.output;
    EXPECT_EQ(c[0], -1);
    EXPECT_EQ(c[1], kETIMEDOUT);
    EXPECT_GE(c[2], 2000);
    EXPECT_LT(c[2], 30000) << "the socket's own time-out, not the default";
}

TEST(LineFault, KilledPeerIsSeenAtOnceAndAFreshOneAnswers) {
    // The peer dies (SIGKILL closes its pty) in the middle of an echo on a
    // paced line; the console sees the hang-up at once, and a redial finds
    // the fresh peer that took the same line.
    PeerProcess peer;
    ASSERT_TRUE(start_peer(YXNETPEER_PATH, kPeerArgs, peer));
    std::vector<std::string> env{"NET_E2E_MODE=fault", "NET_E2E_REDIAL=1", "NET_E2E_REDIAL_TRIES=40"};
    env.insert(env.end(), kConsoleEnv.begin(), kConsoleEnv.end());
    bool restarted = false;
    std::thread killer([&] {
        sleep(3);
        restarted = kill_and_restart_peer(YXNETPEER_PATH, kPeerArgs, peer);
    });
    AppRun app = run_app(NET_E2E_APP_PATH, {"--realtime", "--uart", peer.line, "--uart-baud", "115200"}, env, 60);
    killer.join();
    stop_peer(peer);
    ASSERT_TRUE(restarted);
    ASSERT_EQ(app.status, 0) << app.output;
    std::vector<long> echo = numbers(line_value(app.output, "fault_echo"));
    ASSERT_EQ(echo.size(), 3u) << app.output;
    EXPECT_EQ(echo[1], kECONNRESET) << app.output;
    EXPECT_LE(echo[2], 1000) << app.output;
    std::string events = " " + line_value(app.output, "events") + " ";
    EXPECT_NE(events.find(" 5 7 2 "), std::string::npos) << events;
    EXPECT_EQ(line_value(app.output, "redial_echo"), "ok") << app.output;
}

TEST(LineStart, AFirstSynThatIsLostIsSentAgainSoon) {
    // The peer never sees the first SYN after the dial: the connect must
    // not wait lwIP's three seconds for its retransmission.
    RelayFault f;
    f.drop_first_syn = true;
    RelayRun r = run_through_relay(f, {}, 60);
    ASSERT_EQ(r.app.status, 0) << r.app.output;
    EXPECT_EQ(line_value(r.app.output, "tcp_echo"), "ok") << r.app.output;
    std::vector<long> ms = numbers(line_value(r.app.output, "tcp_connect_ms"));
    ASSERT_EQ(ms.size(), 1u) << r.app.output;
    EXPECT_LT(ms[0], 2500) << "a repeat within half a second, not after 3 s";
}

TEST(LineStart, SendsBeyondTheQueueAtASmallMruDoNotSpin) {
    // A peer MRU of 296 gives 256-byte segments: a send of 20000 bytes
    // must take what fits and return, with MSG_DONTWAIT and without.
    std::vector<std::string> args = kPeerArgs;
    args.insert(args.end(), {"--mru", "296"});
    LineRelay relay(YXNETPEER_PATH, args);
    ASSERT_TRUE(relay.start(RelayFault{}));
    std::vector<std::string> env{"NET_E2E_MODE=bigsend"};
    env.insert(env.end(), kConsoleEnv.begin(), kConsoleEnv.end());
    AppRun app = run_app(NET_E2E_APP_PATH, {"--realtime", "--uart", relay.console_line()}, env, 60);
    relay.stop();
    ASSERT_EQ(app.status, 0) << app.output;
    std::vector<long> first = numbers(line_value(app.output, "bigsend_first"));
    ASSERT_EQ(first.size(), 2u) << app.output;
    EXPECT_GT(first[0], 0);
    EXPECT_EQ(line_value(app.output, "bigsend_echo"), "ok") << app.output;
    EXPECT_EQ(line_value(app.output, "bigsend_blocking"), "6000 ok") << app.output;
}

TEST(LineTimeOuts, ASendWithoutProgressEndsAtTheSocketTimeOut) {
    // The echo service stops taking bytes once its echo cannot go back:
    // the blocking send returns the bytes it took when SO_SNDTIMEO passed
    // without progress, neither all of them nor never.
    RelayRun r = run_through_relay(RelayFault{}, {"NET_E2E_MODE=stall", "NET_E2E_CONNECT_MS=1500"}, 60);
    ASSERT_EQ(r.app.status, 0) << r.app.output;
    std::vector<long> v = numbers(line_value(r.app.output, "stall_send"));
    ASSERT_EQ(v.size(), 3u) << r.app.output;
    EXPECT_GT(v[0], 0) << "the bytes taken before the stall";
    EXPECT_LT(v[0], 64 << 10);
    EXPECT_GE(v[2], 1500) << "not before the time-out";
    EXPECT_LT(v[2], 10000) << "the time-out counts from the last progress";
}

TEST(LineTimeOuts, NegotiationEndsAtThePppTimeOut) {
    // The modem connects, then nothing more comes back.
    RelayFault f;
    f.peer_text = "CONNECT";
    f.silence = true;
    RelayRun r = run_through_relay(f, {"NET_E2E_PPP_TMO=3072"}, 60);
    ASSERT_TRUE(r.faulted);
    ASSERT_EQ(r.app.status, 0) << r.app.output;
    std::vector<long> res = numbers(line_value(r.app.output, "resolve_error"));
    ASSERT_EQ(res.size(), 2u);
    EXPECT_EQ(res[0], kETIMEDOUT);
    long tmo = between(r.app.output, kDial, kTimeOut);
    EXPECT_GE(tmo, 3000) << r.app.output; // 3072 ms is 3 s for the stack
    EXPECT_LE(tmo, 4000) << r.app.output;
    long down = between(r.app.output, kTimeOut, kHangUp);
    EXPECT_GE(down, 0);
    EXPECT_LE(down, 1000) << r.app.output;
    EXPECT_NE(line_value(r.app.output, "events").find("3 7 2"), std::string::npos) << r.app.output;
}

TEST(LineStart, LineInUseIsRefused) {
    // Another program holds the line: the runner says so and does not start.
    PeerProcess peer;
    ASSERT_TRUE(start_peer(YXNETPEER_PATH, kPeerArgs, peer));
    char real[4096];
    ASSERT_NE(realpath(peer.line.c_str(), real), nullptr);
    int fd = open(real, O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    char why[YXLOCK_WHY_SIZE];
    ASSERT_EQ(yxlock_line(fd, real, why, sizeof why), 0) << why;
    AppRun app = run_app(NET_E2E_APP_PATH, {"--realtime", "--uart", peer.line}, {}, 30);
    yxlock_line_release(real);
    close(fd);
    stop_peer(peer);
    EXPECT_EQ(app.status, 2);
    EXPECT_EQ(app.output.find("init"), std::string::npos) << "the console did not start";
}

TEST(LineTimeOuts, PacedPortMovesAtLineRate) {
    // 8000 bytes each way at 38400 bits per second (3840 bytes a second)
    // take more than two seconds however fast the host is.
    std::vector<std::string> env{"NET_E2E_BENCH_BYTES=8000"};
    env.insert(env.end(), kConsoleEnv.begin(), kConsoleEnv.end());
    LineRelay relay(YXNETPEER_PATH, kPeerArgs);
    ASSERT_TRUE(relay.start(RelayFault{}));
    AppRun app = run_app(NET_E2E_APP_PATH, {"--realtime", "--uart", relay.console_line(), "--uart-baud", "38400"},
                         env, 60);
    relay.stop();
    ASSERT_EQ(app.status, 0) << app.output;
    std::vector<std::string> bench;
    std::istringstream words(line_value(app.output, "bench"));
    for (std::string w; words >> w;) bench.push_back(w);
    ASSERT_EQ(bench.size(), 3u) << app.output;
    EXPECT_EQ(bench[0], "8000");
    EXPECT_EQ(bench[2], "ok");
    EXPECT_GE(std::stol(bench[1]), 2083);
}

// The first PPP frame after the modem's CONNECT opens with a flag, and the
// LCP magic number differs from run to run on the wall clock.
unsigned first_frame_magic(const std::string& bytes, bool& flag_first) {
    size_t flag = bytes.find('\x7e');
    size_t cr = bytes.rfind('\r', flag);
    flag_first = flag != std::string::npos && cr != std::string::npos && cr + 1 == flag;
    std::vector<std::string> frames = hdlc_frames(bytes);
    if (frames.empty()) return 0;
    const std::string& f = frames[0];
    // ff 03 c0 21 01 id len16, then options
    for (size_t o = 8; o + 2 <= f.size();) {
        unsigned char type = (unsigned char)f[o], len = (unsigned char)f[o + 1];
        if (len < 2) break;
        if (type == 5 && len == 6 && o + 6 <= f.size())
            return (unsigned char)f[o + 2] << 24 | (unsigned char)f[o + 3] << 16 | (unsigned char)f[o + 4] << 8 |
                   (unsigned char)f[o + 5];
        o += len;
    }
    return 0;
}

TEST(LineStart, FirstFrameHasItsFlagAndMagicNumbersDiffer) {
    unsigned magic[2] = {};
    for (unsigned& m : magic) {
        RelayRun r = run_through_relay(RelayFault{}, {}, 60);
        ASSERT_EQ(r.app.status, 0) << r.app.output;
        EXPECT_EQ(line_value(r.app.output, "tcp_echo"), "ok");
        bool flag_first = false;
        m = first_frame_magic(r.console_bytes, flag_first);
        EXPECT_TRUE(flag_first);
        EXPECT_NE(m, 0u);
    }
    EXPECT_NE(magic[0], magic[1]);
}

} // namespace
