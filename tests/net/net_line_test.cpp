// The console's link on a scripted serial line (no peer process): what it
// answers to hostile negotiation, and how a lost line ends it.
#include <string>
#include <vector>

#include "net_fixture.h"
#include "net_hdlc.h"

namespace {

std::string s_rx;   // bytes the line will deliver
size_t s_rx_pos;
std::string s_tx;   // bytes the console sent
bool s_lost;
std::vector<int> s_events;

class LineTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        s_rx.clear();
        s_rx_pos = 0;
        s_tx.clear();
        s_lost = false;
        s_events.clear();
        yx_comm_opt.uart_getc = [](int, unsigned char* ch) {
            if (s_lost || s_rx_pos >= s_rx.size()) return 0;
            *ch = (unsigned char)s_rx[s_rx_pos++];
            return 1;
        };
        yx_comm_opt.uart_sendc = [](int, unsigned char ch) { s_tx += (char)ch; };
        yx_comm_opt.uart_sendready = [](int) { return 1; };
        yx_comm_opt.uart_lost = [](int) { return s_lost ? 1 : 0; };
        yx_inet_opt.deliver_state = [](YX_NET_STATE st) { s_events.push_back(st); };
        std::strcpy(yx_inet_opt.yx_userid, "console");
        std::strcpy(yx_inet_opt.yx_pwd, "pw");
        ASSERT_EQ(YxNetInit(1000), YXC_ENET_OK);
        // A direct cable: the line is up at once and LCP starts.
        ASSERT_EQ(ppp_lines[0].ln_connect(0, &ppp_lines[0]), 0);
    }
    void TearDown() override {
        // The line goes away: whatever state PPP is in, it ends now.
        s_lost = true;
        tk_yield();
        NetTest::TearDown();
    }
    // The LCP packets the console sent with this code.
    static std::vector<std::string> lcp_sent(int code) {
        std::vector<std::string> out;
        for (const std::string& f : hdlc_frames(s_tx))
            if (f.size() >= 8 && f.compare(0, 4, "\xff\x03\xc0\x21", 4) == 0 && (unsigned char)f[4] == code)
                out.push_back(f.substr(4));
        return out;
    }
};

std::string lcp_packet(int code, int id, const std::string& options) {
    std::string p = std::string("\xff\x03\xc0\x21", 4) + (char)code + (char)id;
    size_t len = 4 + options.size();
    p += (char)(len >> 8);
    p += (char)(len & 0xff);
    return p + options;
}

TEST_F(LineTest, ConfigureRequestWithUnknownOptionsIsRejectedWithExactlyThose) {
    // Each unknown option is longer than the accepted one before it, so the
    // reject built in place moves it over itself.
    const std::string mru("\x01\x04\x05\xdc", 4);
    const std::string unknown1("\x20\x08" "ABCDEF", 8);
    const std::string unknown2("\x21\x0a" "ghijklmn", 10);
    struct {
        std::string options, rejected;
    } cases[] = {{mru + unknown1, unknown1}, {mru + unknown1 + mru + unknown2, unknown1 + unknown2}};
    int id = 7;
    for (auto& c : cases) {
        s_tx.clear();
        s_rx += hdlc_frame(lcp_packet(1, ++id, c.options));
        for (int i = 0; i < 4; ++i) tk_yield();
        std::vector<std::string> rej = lcp_sent(4);
        ASSERT_EQ(rej.size(), 1u) << "one Configure-Reject";
        EXPECT_EQ((unsigned char)rej[0][1], id);
        EXPECT_EQ(rej[0].substr(4), c.rejected);
    }
}

TEST_F(LineTest, LostLineEndsTheLinkAtOnce) {
    for (int i = 0; i < 4; ++i) tk_yield();
    s_events.clear();
    s_lost = true;
    tk_yield();
    EXPECT_EQ(s_events, (std::vector<int>{GNS_PPP_QUIT, GNS_MDM_HANGUP}));
    // A dial on a line that stays lost fails at once, naming the reason.
    hostent h{};
    EXPECT_EQ(YxHostGetByName((unsigned char*)"echo.test", &h), -1);
    EXPECT_EQ(YxSockErrGet(-1), ECONNRESET);
}

TEST_F(LineTest, SeedIsFixedOnTheDeterministicClock) {
    EXPECT_EQ(swi_net_seed(), swi_net_seed());
}

} // namespace
