// The console's link on a scripted serial line (no peer process): what it
// answers to hostile negotiation, and how a lost line ends it.
#include <cstdint>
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
    // The packets of a protocol the console sent with this code (from the
    // code on).
    static std::vector<std::string> sent(uint16_t proto, int code) {
        std::vector<std::string> out;
        for (const std::string& f : hdlc_frames(s_tx))
            if (f.size() >= 8 && (unsigned char)f[0] == 0xff && f[1] == 0x03 && (unsigned char)f[2] == proto >> 8 &&
                (unsigned char)f[3] == (proto & 0xff) && (unsigned char)f[4] == code)
                out.push_back(f.substr(4));
        return out;
    }
    static std::vector<std::string> lcp_sent(int code) { return sent(0xc021, code); }
};

std::string packet(uint16_t proto, int code, int id, const std::string& options) {
    std::string p = std::string("\xff\x03", 2) + (char)(proto >> 8) + (char)(proto & 0xff) + (char)code + (char)id;
    size_t len = 4 + options.size();
    p += (char)(len >> 8);
    p += (char)(len & 0xff);
    return p + options;
}

std::string lcp_packet(int code, int id, const std::string& options) { return packet(0xc021, code, id, options); }

void run_stack(int steps) {
    for (int i = 0; i < steps; ++i) tk_yield();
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
        run_stack(4);
        std::vector<std::string> rej = lcp_sent(4);
        ASSERT_EQ(rej.size(), 1u) << "one Configure-Reject";
        EXPECT_EQ((unsigned char)rej[0][1], id);
        EXPECT_EQ(rej[0].substr(4), c.rejected);
    }
}

TEST_F(LineTest, IpcpRequestWithUnknownOptionIsRejectedWithExactlyIt) {
    // LCP opens: the peer asks for nothing and acknowledges the console.
    run_stack(4);
    std::vector<std::string> req = lcp_sent(1);
    ASSERT_FALSE(req.empty());
    s_rx += hdlc_frame(lcp_packet(1, 1, ""));
    s_rx += hdlc_frame(lcp_packet(2, (unsigned char)req.back()[1], req.back().substr(4)));
    run_stack(4);
    ASSERT_FALSE(sent(0x8021, 1).empty()) << "IPCP started";
    // The address is fine; the unknown option after it is longer than it.
    const std::string address("\x03\x06\xc0\x00\x02\x01", 6);
    const std::string unknown("\x99\x0a" "abcdefgh", 10);
    s_tx.clear();
    s_rx += hdlc_frame(packet(0x8021, 1, 5, address + unknown));
    run_stack(4);
    std::vector<std::string> rej = sent(0x8021, 4);
    ASSERT_EQ(rej.size(), 1u);
    EXPECT_EQ((unsigned char)rej[0][1], 5);
    EXPECT_EQ(rej[0].substr(4), unknown);
}

TEST_F(LineTest, LostLineEndsTheLinkAtOnce) {
    run_stack(4);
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
