// The network start and the port routines the stack calls: parameters,
// secret choice, user entry, PAP check, byte filter, console log, modem and
// serial adapters.
#include "net_fixture.h"

namespace {

// ---- Network start and parameters ----------------------------------------

TEST_F(NetTest, SecretIsThePasswordOrTheDefaultSetting) {
    struct {
        const char* pwd;
        const char* secret;
    } cases[] = {{"", YXCFG_PPP_DEFAULT_SECRET}, {"hunter2", "hunter2"}};
    for (auto& c : cases) {
        // Each case needs a fresh boot, because a second YxNetInit on a started stack returns
        // YXC_ENET_ALREADY_USED and the new password would not be taken over.
        SetUp();
        std::strcpy(yx_inet_opt.yx_pwd, c.pwd);
        ASSERT_EQ(YxNetInit(10), YXC_ENET_OK);
        EXPECT_STREQ(netsettings.secret, c.secret) << "password '" << c.pwd << "'";
    }
    EXPECT_EQ(std::strlen(YXCFG_PPP_DEFAULT_SECRET), 5u);
}

TEST_F(NetTest, StartFillsTheParameterRecord) {
    std::strcpy(yx_inet_opt.yx_phone_num, "0123");
    std::strcpy(yx_inet_opt.yx_userid, "guest");
    std::strcpy(yx_inet_opt.yx_pwd, "pw");
    std::strcpy(yx_inet_opt.yx_modem_init_cmd, "ATZ");
    std::strcpy(yx_inet_opt.yx_dns_addr, "192.0.2.53");
    yx_inet_opt.yx_ppp_tmo = 30000;
    yx_inet_opt.yx_line_tmo = 5000;
    ASSERT_EQ(YxNetInit(10), YXC_ENET_OK);
    // The options are in units of 1/1024 second once shifted: 30000 >> 10 is 29 and 5000 >> 10 is
    // 4, so both come out one below the decimal seconds.
    EXPECT_EQ(netsettings.ppp_client_tmo, 29);
    EXPECT_EQ(netsettings.line_tmo, 4);
    EXPECT_STREQ(netsettings.username, "guest");
    EXPECT_STREQ(netsettings.password, "pw");
    EXPECT_STREQ(netsettings.dial_phone, "0123");
    EXPECT_STREQ(netsettings.modem_init, "ATZ");
    EXPECT_EQ(netsettings.comport, 1);
    EXPECT_EQ(netsettings.LineProtocol, PPP);
    EXPECT_EQ(netsettings.dns_servers[0], 0x350200c0u);
    EXPECT_EQ(dns_servers[0], 0x350200c0u);
    EXPECT_EQ(bigbufs, 20u);
    EXPECT_EQ(bigbufsiz, 1536u);
    EXPECT_EQ(lilbufs, 20u);
    EXPECT_EQ(lilbufsiz, 128u);
    EXPECT_EQ(tcp_sendspace, 8192u);
    EXPECT_EQ(tcp_recvspace, 8192u);
    EXPECT_EQ(ppp_client_tmo, 29);
    EXPECT_EQ(YxNetInit(10), YXC_ENET_ALREADY_USED);
}

TEST_F(NetTest, TimeOutsShiftRightByTen) {
    struct {
        int ms;
        // The edges of the shift: 1023 still gives 0 and 1024 gives 1. A negative time becomes 0,
        // and 0x7fffffff >> 10 would be 0x1fffff, which is capped at 0xffff.
        int stack;
    } cases[] = {{0, 0}, {1023, 0}, {1024, 1}, {30000, 29}, {-5000, 0}, {0x7fffffff, 0xffff}};
    for (auto& c : cases) {
        yx_inet_opt.yx_ppp_tmo = c.ms;
        yx_inet_opt.yx_line_tmo = c.ms;
        get_nv_params();
        EXPECT_EQ(netsettings.ppp_client_tmo, c.stack) << c.ms;
        EXPECT_EQ(netsettings.line_tmo, c.stack) << c.ms;
    }
}

TEST_F(NetTest, ParameterLoaderUsesTheDefaultDnsAndKeepsTheSecret) {
    // Both values are planted before the load to tell apart what the loader leaves alone and what
    // it overwrites: the secret must survive, while the second DNS entry must go back to 0.
    std::strcpy(netsettings.secret, "kept");
    netsettings.dns_servers[1] = 7;
    std::strcpy(yx_inet_opt.yx_userid, "u");
    EXPECT_EQ(get_nv_params(), 0);
    EXPECT_STREQ(netsettings.secret, "kept");
    ip_addr dflt = 0;
    // The expected address is worked out from the setting itself, so the test still holds when the
    // default DNS server is changed.
    ASSERT_EQ(in_reshost((char*)YXCFG_NET_DEFAULT_DNS, &dflt, 3), 0);
    EXPECT_EQ(netsettings.dns_servers[0], dflt);
    EXPECT_EQ(netsettings.dns_servers[1], 0u);
    EXPECT_STREQ(netsettings.username, "u");
}

TEST_F(NetTest, OverlongOptionStringsAreCutNotOverrun) {
    // Filling the whole field leaves no zero byte to stop at, so the copy has to be bounded by the
    // destination: NV_STRING - 1 characters and the terminator.
    std::memset(yx_inet_opt.yx_userid, 'a', MAX_PARAM_STRING); // no terminator
    get_nv_params();
    EXPECT_EQ(std::strlen(netsettings.username), (size_t)NV_STRING - 1);
}

TEST_F(NetTest, ParseIpRefusesMalformedAddresses) {
    // Covers too few and too many parts, a part above 255, empty parts, letters, a sign, blanks at
    // either end, and a part of four digits even though its value is only 1.
    const char* bad[] = {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.x", "1..2.3", " 1.2.3.4",
                         "1.2.3.4 ", "0001.2.3.4", "1.2.3.-4", "host.example"};
    for (const char* text : bad) {
        unsigned ip = 0x12345678;
        EXPECT_EQ(YxNetParseIp((unsigned char*)text, &ip), YXC_ENET_INVALIDARG) << "'" << text << "'";
    }
    struct {
        const char* text;
        unsigned ip;
    } good[] = {{"192.0.2.1", 0x010200c0u}, {"0.0.0.0", 0}, {"255.255.255.255", 0xffffffffu}, {"10.0.0.01", 0x0100000au}};
    for (auto& g : good) {
        unsigned ip = 0;
        EXPECT_EQ(YxNetParseIp((unsigned char*)g.text, &ip), YXC_ENET_OK) << g.text;
        EXPECT_EQ(ip, g.ip) << g.text;
    }
    unsigned ip;
    EXPECT_EQ(YxNetParseIp(nullptr, &ip), YXC_ENET_INVALIDARG);
}

TEST_F(NetTest, EverySendAnnouncesItselfFirst) {
    // Static, because a lambda without captures can reach it; it is set to 0 separately so that a
    // repeated run of the test starts afresh.
    static int announcements;
    announcements = 0;
    yx_inet_opt.deliver_state = [](YX_NET_STATE s) {
        if (s == GNS_USR_SEND) ++announcements;
    };
    unsigned char msg[4] = {1, 2, 3, 4};
    sockaddr_in to{};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(YxSockSend(99, msg, 4, 0), SOCKET_ERROR);
        // Sends on socket 99 fail, yet each must still announce itself. Round 2, for example,
        // expects 3 after YxSockSend and 4 after YxSockSendto.
        EXPECT_EQ(announcements, 2 * i - 1);
        EXPECT_EQ(YxSockSendto(99, msg, 4, 0, &to), SOCKET_ERROR);
        EXPECT_EQ(announcements, 2 * i);
    }
    unsigned char buf[4];
    YxSockRecv(99, buf, 4, 0);
    EXPECT_EQ(announcements, 6) << "only sends announce";
}

// ---- PPP port set-up ----------------------------------------------------------

TEST_F(NetTest, PppSetUpEntersTheUserOnce) {
    std::strcpy(netsettings.username, "first");
    std::strcpy(netsettings.password, "pw-1");
    quil_init_ppp_var();
    EXPECT_EQ(pppglue_init(0), 0);
    // These compare addresses, not text: the stack's PAP name and password point into netsettings,
    // so a later change there shows through them.
    EXPECT_EQ(pap_user, netsettings.username);
    EXPECT_EQ(pap_password, netsettings.password);
    std::strcpy(netsettings.username, "second");
    std::strcpy(netsettings.password, "pw-2");
    EXPECT_EQ(pppglue_init(0), 0);
    EXPECT_EQ(init_calls, 2);
    // The user table holds its own copy: "first" is still accepted although netsettings.username
    // now reads "second". init_calls counts both set-ups, but only the first one enters a user.
    EXPECT_NE(check_permit((char*)"first", (char*)"pw-1", 3, 0), 0);
    EXPECT_EQ(check_permit((char*)"second", (char*)"pw-2", 3, 0), 0) << "a later set-up adds no user";
}

TEST_F(NetTest, PppSetUpCopiesOptionsAndUsesTheModemLine) {
    quil_init_ppp_var();
    netsettings.require_chap = 1;
    netsettings.ppp_ConsoleLog = 1;
    // Only the first server is given. The fixture zeroed the second, so the port must negotiate
    // the primary address and leave the secondary switched off.
    netsettings.dns_servers[0] = 0x01020304;
    netsettings.ppp_client_tmo = 0;
    netstatic[0].n_ipaddr = 0x0a0b0c0d;
    int before = ppp_client_tmo;
    pppglue_init(0);
    EXPECT_EQ(ppp_softc[0].require_chap, 1);
    EXPECT_EQ(ppp_softc[0].require_upap, 0);
    EXPECT_EQ(ppp_softc[0].default_ip, 0x0a0b0c0du);
    EXPECT_EQ(ppp_softc[0].neg_peer_dns_pri, 1);
    EXPECT_EQ(ppp_softc[0].peer_dns_pri, 0x01020304u);
    EXPECT_EQ(ppp_softc[0].neg_peer_dns_sec, 0);
    EXPECT_EQ(ppp_client_tmo, before) << "a zero parameter keeps the stack's time-out";
    EXPECT_TRUE(PPPDEBUG & PPPD_CONS);
    EXPECT_EQ(ppp_hostname, netsettings.username);
    EXPECT_EQ(ppp_lines[0].ln_getc, ppp_direct_in);
    EXPECT_EQ(ppp_lines[0].ln_connect, modem_connect);
    EXPECT_EQ(ppp_lines[0].ln_write, modem_write);
    EXPECT_EQ(ppp_lines[0].media_type, PPP);
    // A unit number out of range is reported with -1, unlike the 0 of a good set-up.
    EXPECT_EQ(pppglue_init(5), -1) << "no such unit";
}

// ---- Authentication ---------------------------------------------------------

TEST_F(NetTest, SecretOf32BytesOrMoreIsRefused) {
    struct {
        int len;
        // get_secret returns -1 when it delivers a secret and 0 when it refuses, so 31 is the
        // longest length that passes.
        int result;
    } cases[] = {{0, -1}, {5, -1}, {31, -1}, {32, 0}, {33, 0}, {127, 0}};
    for (auto& c : cases) {
        std::memset(netsettings.secret, 0, sizeof netsettings.secret);
        std::memset(netsettings.secret, 's', (size_t)c.len);
        unsigned char out[MAXSECRETLEN + 8];
        std::memset(out, 0xee, sizeof out);
        // The -7 here and the 0xee fill are marks that no valid result would leave, so an
        // untouched length or buffer can be recognised after a refusal.
        int outlen = -7;
        unsigned traps = dtrap_count();
        EXPECT_EQ(get_secret(0, nullptr, nullptr, out, &outlen, 0), c.result) << c.len;
        if (c.result) {
            EXPECT_EQ(outlen, c.len);
            EXPECT_EQ(dtrap_count(), traps);
        } else {
            EXPECT_EQ(outlen, -7);
            EXPECT_EQ(dtrap_count(), traps + 1);
        }
        // On success the bytes after the secret must keep their mark, so no terminator is written:
        // a 5-byte secret leaves out[5] at 0xee. After a refusal the check starts at 0 and covers
        // the whole buffer.
        for (size_t i = (size_t)(c.result ? c.len : 0); i < sizeof out; ++i) ASSERT_EQ(out[i], 0xee) << c.len;
    }
}

TEST_F(NetTest, PapCheckComparesWithTheRegisteredUser) {
    ASSERT_EQ(add_user((char*)"alice", (char*)"pw1", 0), 0);
    // Result 2 accepts and 3 refuses. "pw" and "pw12" around the real "pw1", and "ali" for
    // "alice", make sure that a matching prefix is not enough in either direction.
    struct {
        const char* user;
        const char* pwd;
        int result;
    } cases[] = {{"alice", "pw1", 2}, {"alice", "pw2", 3}, {"alice", "pw", 3}, {"alice", "pw12", 3},
                 {"bob", "pw1", 3},   {"ali", "pw1", 3},   {"", "", 3}};
    for (auto& c : cases) {
        // The fields are followed by more bytes, as inside a packet.
        unsigned char user[16], pwd[16];
        std::memset(user, 'X', sizeof user);
        std::memset(pwd, 'Y', sizeof pwd);
        std::memcpy(user, c.user, std::strlen(c.user));
        std::memcpy(pwd, c.pwd, std::strlen(c.pwd));
        unsigned char* msg = nullptr;
        int msglen = 0;
        int r = check_passwd(0, user, (int)std::strlen(c.user), pwd, (int)std::strlen(c.pwd), &msg, &msglen);
        EXPECT_EQ(r, c.result) << c.user << "/" << c.pwd;
        // The reply text is taken by its reported length, not up to a terminator.
        std::string text((const char*)msg, (size_t)msglen);
        EXPECT_EQ(text, r == 2 ? "PAP access OK" : "PAP access failed, bad user or password");
        EXPECT_EQ(user[std::strlen(c.user)], 'X') << "byte after the user restored";
        EXPECT_EQ(pwd[std::strlen(c.pwd)], 'Y') << "byte after the password restored";
    }
}

TEST_F(NetTest, UserTableRefusesOverlongEntries) {
    // A password of exactly MAXSECRETLEN characters is already too long. The check_permit call
    // then shows that the refused entry was not stored in a shortened form.
    std::string long_pwd(MAXSECRETLEN, 'p');
    EXPECT_EQ(add_user((char*)"carol", long_pwd.data(), 0), -1);
    EXPECT_EQ(check_permit((char*)"carol", long_pwd.data(), 3, 0), 0);
    EXPECT_EQ(add_user(nullptr, (char*)"x", 0), -1);
}

// ---- Received bytes and the console log -------------------------------------

TEST_F(NetTest, BytesBeforeLcpStartsAreDropped) {
    quil_init_ppp_var();
    lcp_fsm[0].state = INITIAL;
    unsigned traps = dtrap_count();
    // The return value is 0 for a dropped byte and for an unknown unit alike, so the trap counter
    // is what shows that the state check was reached.
    EXPECT_EQ(ppp_direct_in(0, 0x7e), 0);
    EXPECT_EQ(dtrap_count(), traps + 1);
    EXPECT_EQ(ppp_direct_in(3, 0x7e), 0) << "unknown unit ignored";
}

TEST_F(NetTest, ConsoleLogLineFeedRule) {
    // A line feed is added only to formats longer than five characters that do not end in a colon,
    // equals sign, blank or line feed: "abcdex" gets one, "abcdx" does not.
    struct {
        const char* format;
        bool lf;
    } cases[] = {{"abcdex", true}, {"abcde:", false}, {"abcde=", false}, {"abcde ", false},
                 {"abcde\n", false}, {"abcdx", false}, {"a", false}, {"connect to %d", true}};
    for (auto& c : cases) {
        PPPDEBUG = PPPD_CONS;
        net_console_text().clear();
        ConPrintf((const unsigned char*)c.format, 42, 0, 0, 0, 0);
        std::string printed = net_console_text();
        // A final line feed counts as added only if the format did not bring it along; otherwise
        // "abcde\n" would look like a case where one was supplied.
        EXPECT_EQ(!printed.empty() && printed.back() == '\n' && (std::strlen(c.format) == 0 || c.format[std::strlen(c.format) - 1] != '\n'), c.lf) << c.format;
        size_t len = std::strlen(c.format);
        EXPECT_EQ(conlastchar, c.lf ? '\n' : c.format[len - 1]) << c.format;
    }
    // The text is cleared in every round, so this sees just the last case, with its %d filled in.
    EXPECT_NE(net_console_text().find("connect to 42"), std::string::npos);
}

TEST_F(NetTest, ConsoleLogIsSilentUnlessSwitchedOn) {
    ConPrintf((const unsigned char*)"abcdex", 0, 0, 0, 0, 0);
    EXPECT_EQ(net_console_text(), "");
    // With logging off the tracked character does not move either: it is still the line feed set
    // by the fixture, not the 'x'.
    EXPECT_EQ(conlastchar, '\n');
    PPPDEBUG = PPPD_FILE; // file logging: nothing on the console, but tracked
    ConPrintf((const unsigned char*)"abcdef:", 0, 0, 0, 0, 0);
    EXPECT_EQ(net_console_text(), "");
    EXPECT_EQ(conlastchar, ':');
}

TEST_F(NetTest, ConsoleLoggingToggles) {
    EXPECT_EQ(ppplogcons(nullptr), 0);
    EXPECT_TRUE(PPPDEBUG & PPPD_CONS);
    // The setting is -1 while logging is on and 0 while it is off, so code that tests it should
    // compare with zero rather than with 1.
    EXPECT_EQ(netsettings.ppp_ConsoleLog, -1);
    EXPECT_EQ(net_console_text(), "ppp console logging turned ON\n");
    net_console_text().clear();
    EXPECT_EQ(ppplogcons(nullptr), 0);
    EXPECT_FALSE(PPPDEBUG & PPPD_CONS);
    EXPECT_EQ(netsettings.ppp_ConsoleLog, 0);
    EXPECT_EQ(net_console_text(), "ppp console logging turned OFF\n");
    net_console_text().clear();
    EXPECT_EQ(ppp_logfile(nullptr), 0);
    EXPECT_EQ(net_console_text(), "ppp_logfile: not supported on this build.\n");
}

// ---- Lines, modem and serial port ---------------------------------------------

TEST_F(NetTest, LoopBackLineNeverReportsConnected) {
    quil_init_ppp_var();
    com_line line{};
    EXPECT_EQ(pl_connect(0, &line), 0);
    EXPECT_EQ(line_ptrs[0], &line);
    EXPECT_EQ(pl_speed(0), 0);
    EXPECT_EQ(pl_state(0), 1);
    EXPECT_EQ(pl_hangup(0), 0);
    // Unit 9 was not connected and gets the same answers as unit 0, so callers cannot tell a bad
    // unit from an idle line.
    EXPECT_EQ(pl_speed(9), 0);
    EXPECT_EQ(pl_state(9), 1);
}

TEST_F(NetTest, ModemRoutines) {
    d_state = D_CONNECTED;
    // 0 stands for carrier present and -1 for no carrier; D_CONNECTED is the one state here that
    // yields 0.
    EXPECT_EQ(modem_DCD(0), 0);
    for (int s : {D_IDLE, D_AUTOANS, D_DIALING, D_HANGINGUP, D_BROKEN}) {
        d_state = s;
        EXPECT_EQ(modem_DCD(0), -1) << s;
    }
    modem_portstat(nullptr, 0);
    EXPECT_EQ(net_console_text(), "Not implemented for this UART\n");
}

// These sit outside the test so that the lambdas below, which capture nothing, can share them with
// it.
unsigned char s_rx_byte;
bool s_rx_waiting;
int s_sent[8];
int s_sent_count;

TEST_F(NetTest, SerialAdapterForwardsToPortZero) {
    EXPECT_EQ(uart_getc(0), -1) << "no function set";
    EXPECT_EQ(uart_ready(0), 0);
    uart_putc(0, 'x'); // nothing attached: no crash
    static int last_port;
    yx_comm_opt.uart_getc = [](int port, unsigned char* ch) {
        last_port = port;
        if (!s_rx_waiting) return 0;
        *ch = s_rx_byte;
        s_rx_waiting = false;
        return 1;
    };
    yx_comm_opt.uart_sendc = [](int port, unsigned char ch) {
        last_port = port;
        // The mask keeps the index within the eight slots however many bytes are sent.
        s_sent[s_sent_count++ & 7] = ch;
    };
    yx_comm_opt.uart_sendready = [](int) { return 5; };
    s_rx_waiting = false;
    EXPECT_EQ(uart_getc(3), -1) << "nothing waiting";
    // The adapter was called with 3, but the driver must see port 0.
    EXPECT_EQ(last_port, 0);
    // 0xff is the critical value: widened as a signed char it would become -1, the answer for
    // nothing waiting.
    s_rx_byte = 0xff;
    s_rx_waiting = true;
    EXPECT_EQ(uart_getc(1), 0xff) << "a byte, not a sign";
    s_sent_count = 0;
    uart_putc(2, 0x1234);
    // Only the low byte goes out: 0x1234 is sent as 0x34.
    EXPECT_EQ(s_sent[0], 0x34);
    // The driver's 5 is turned into -1 for ready, against 0 when no function is set.
    EXPECT_EQ(uart_ready(1), -1);
    EXPECT_EQ(kbhit(), 0);
    EXPECT_EQ(getch(), -1);
}

TEST_F(NetTest, DialDelayRunsTheStackUntilTheDeadline) {
    static int polls;
    polls = 0;
    yx_comm_opt.uart_getc = [](int, unsigned char*) {
        ++polls;
        yxnet_cticks = yxnet_cticks + 1; // the clock moves with every poll
        return 0;
    };
    ASSERT_EQ(YxNetInit(1000), YXC_ENET_OK);
    // Five ticks from here end at 3, past the wrap. A plain comparison of now with the deadline
    // would see 0xfffffffe as already later and return without polling.
    yxnet_cticks = 0xfffffffeu; // across the wrap
    dial_delay(5);
    // In this test the clock moves only when the stack polls the port, so five ticks need at least
    // five polls; a delay that merely waited would hang.
    EXPECT_GE(polls, 5);
    EXPECT_EQ(in_dialcheck, 0);
    polls = 0;
    dial_delay(0);
    EXPECT_EQ(polls, 0);
}

} // namespace
