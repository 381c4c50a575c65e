// Socket calls that need no link: records, options, argument checks and
// error numbers, numeric host names.
#include "net_fixture.h"

namespace {

// Starts the network for each test and closes the sockets that make() handed out. No link is
// brought up, so the results come from the socket layer's own checks and records.
class SocketTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        ASSERT_EQ(YxNetInit(100), YXC_ENET_OK);
    }
    // Sockets are closed before the base fixture takes down what they rest on. A test may have
    // closed one already; the second close just fails and its result is ignored.
    void TearDown() override {
        for (int s : open_) YxSockClose(s);
        NetTest::TearDown();
    }
    int make(int type) {
        int s = YxSockCreate(AF_INET, type, 0);
        // Only positive handles are kept: 0 and negative values are not valid sockets here.
        if (s > 0) open_.push_back(s);
        return s;
    }
    std::vector<int> open_;
};

TEST_F(SocketTest, CreateChecksFamilyTypeAndProtocol) {
    // Each row has one thing wrong. A protocol that contradicts the type gives the same error as
    // an unsupported type.
    struct {
        int family, type, protocol;
        int error;
    } cases[] = {{AF_INET + 1, SOCK_STREAM, 0, EAFNOSUPPORT},
                 {AF_INET, 3, 0, EOPNOTSUPP},
                 {AF_INET, SOCK_STREAM, IPPROTO_UDP, EOPNOTSUPP},
                 {AF_INET, SOCK_DGRAM, IPPROTO_TCP, EOPNOTSUPP}};
    for (auto& c : cases) {
        EXPECT_EQ(YxSockCreate(c.family, c.type, c.protocol), INVALID_SOCKET);
        // A failed create leaves no record to hold its error, so it is read through the invalid
        // handle.
        EXPECT_EQ(t_errno(INVALID_SOCKET), c.error);
    }
    // Protocol 0 lets the type choose the protocol.
    int tcp = make(SOCK_STREAM), udp = make(SOCK_DGRAM);
    EXPECT_GT(tcp, 0);
    EXPECT_GT(udp, 0);
    EXPECT_NE(tcp, udp);
    int type = 0;
    EXPECT_EQ(YxSockOptGet(udp, SO_TYPE, &type), 0);
    EXPECT_EQ(type, SOCK_DGRAM);
}

// Calls YxSockCreate directly because running out is the expected end here, and closes its own
// handles.
TEST_F(SocketTest, TableRunsOutAndRefills) {
    std::vector<int> got;
    for (;;) {
        int s = YxSockCreate(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (s < 0) break;
        got.push_back(s);
        // Stops the loop should the table never fill.
        ASSERT_LT(got.size(), 100u);
    }
    EXPECT_EQ(t_errno(-1), ENOBUFS);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(YxSockClose(got.back()), 0);
    EXPECT_EQ(YxSockCreate(AF_INET, SOCK_STREAM, 0), got.back()) << "the freed record is reused";
    // The last handle in the list now names the stream socket that reused its record, so this loop
    // closes that one too.
    for (int s : got) YxSockClose(s);
}

TEST_F(SocketTest, CallsOnUnknownHandlesFailCleanly) {
    // This test has opened no socket yet, so none of these numbers can name a live one.
    for (int bad : {0, -1, 9, 1000}) {
        unsigned char b[4];
        sockaddr_in a{};
        EXPECT_EQ(YxSockConnected(bad), 0) << bad;
        EXPECT_EQ(YxSockRecv(bad, b, 4, 0), SOCKET_ERROR);
        EXPECT_EQ(YxSockClose(bad), SOCKET_ERROR);
        EXPECT_EQ(YxSockPerrGet(bad, &a), SOCKET_ERROR);
        EXPECT_EQ(YxSockShutdown(bad, 2), SOCKET_ERROR);
    }
    int s = make(SOCK_STREAM);
    YxSockClose(s);
    EXPECT_EQ(YxSockConnected(s), 0) << "closed";
}

TEST_F(SocketTest, DataCallsNeedAConnection) {
    int tcp = make(SOCK_STREAM), udp = make(SOCK_DGRAM);
    unsigned char b[16] = {};
    sockaddr_in peer{};
    EXPECT_EQ(YxSockSend(tcp, b, 4, 0), SOCKET_ERROR);
    EXPECT_EQ(t_errno(tcp), ENOTCONN);
    EXPECT_EQ(YxSockRecv(tcp, b, 4, 0), SOCKET_ERROR);
    EXPECT_EQ(t_errno(tcp), ENOTCONN);
    EXPECT_EQ(YxSockPerrGet(tcp, &peer), SOCKET_ERROR);
    EXPECT_EQ(t_errno(tcp), ENOTCONN);
    // Without a connection UDP reports a missing destination, where TCP reports that it is not
    // connected.
    EXPECT_EQ(YxSockSend(udp, b, 4, 0), SOCKET_ERROR);
    EXPECT_EQ(t_errno(udp), EDESTADDRREQ);
    peer.sin_family = AF_INET;
    static unsigned char big[9000];
    // The destination has a family but a zero address and port; the length is still the error
    // reported.
    EXPECT_EQ(YxSockSendto(udp, big, sizeof big, 0, &peer), SOCKET_ERROR);
    EXPECT_EQ(t_errno(udp), EMSGSIZE);
    // Must precede the receive: in blocking mode it would wait for a datagram that nobody sends.
    YxSockOptSet(udp, SO_NBIO, nullptr);
    EXPECT_EQ(YxSockRecv(udp, b, 4, 0), SOCKET_ERROR);
    EXPECT_EQ(t_errno(udp), EWOULDBLOCK);
    // The queue is still empty, yet the error is EINVAL and not EWOULDBLOCK: the buffer is checked
    // first.
    EXPECT_EQ(YxSockRecv(udp, nullptr, 4, 0), SOCKET_ERROR);
    EXPECT_EQ(t_errno(udp), EINVAL);
}

TEST_F(SocketTest, UdpConnectSetsTheDefaultPeer) {
    int udp = make(SOCK_DGRAM);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(7);
    to.sin_addr.s_addr = 0x010200c0;
    EXPECT_EQ(YxSockConnect(udp, &to), 0);
    EXPECT_EQ(YxSockConnected(udp), 1);
    sockaddr_in peer{};
    EXPECT_EQ(YxSockPerrGet(udp, &peer), 0);
    EXPECT_EQ(peer.sin_port, htons(7));
    EXPECT_EQ(peer.sin_addr.s_addr, 0x010200c0u);
    to.sin_family = 99;
    EXPECT_EQ(YxSockConnect(udp, &to), SOCKET_ERROR);
    EXPECT_EQ(t_errno(udp), EAFNOSUPPORT);
}

TEST_F(SocketTest, OptionsRoundTrip) {
    int tcp = make(SOCK_STREAM);
    int v = 1500;
    EXPECT_EQ(YxSockOptSet(tcp, SO_RCVTIMEO, &v), 0);
    // Cleared so that a get which writes nothing cannot pass on the value just set.
    v = 0;
    EXPECT_EQ(YxSockOptGet(tcp, SO_RCVTIMEO, &v), 0);
    EXPECT_EQ(v, 1500);
    v = 1;
    EXPECT_EQ(YxSockOptSet(tcp, SO_KEEPALIVE, &v), 0);
    v = 0;
    YxSockOptGet(tcp, SO_KEEPALIVE, &v);
    EXPECT_EQ(v, 1);
    // SO_NBIO and SO_BIO take no value, so null is accepted. They switch one flag, which is read
    // back through SO_NBIO both times.
    EXPECT_EQ(YxSockOptSet(tcp, SO_NBIO, nullptr), 0);
    YxSockOptGet(tcp, SO_NBIO, &v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(YxSockOptSet(tcp, SO_BIO, nullptr), 0);
    YxSockOptGet(tcp, SO_NBIO, &v);
    EXPECT_EQ(v, 0);
    YxSockOptGet(tcp, SO_SNDBUF, &v);
    EXPECT_EQ(v, 8192);
    EXPECT_EQ(YxSockOptGet(tcp, SO_HOPCNT, &v), SOCKET_ERROR);
    EXPECT_EQ(t_errno(tcp), ENOPROTOOPT);
    // An option that needs a value refuses null, unlike the two mode switches above.
    EXPECT_EQ(YxSockOptSet(tcp, SO_RCVTIMEO, nullptr), SOCKET_ERROR);
    EXPECT_EQ(t_errno(tcp), EINVAL);
    // SO_ERROR reads and clears the pending error.
    YxSockOptGet(tcp, SO_ERROR, &v);
    // The error is that of the null set above: it replaced the earlier ENOPROTOOPT, and reading it
    // with t_errno did not clear it.
    EXPECT_EQ(v, EINVAL);
    YxSockOptGet(tcp, SO_ERROR, &v);
    EXPECT_EQ(v, 0);
}

TEST_F(SocketTest, NumericHostNamesNeedNoLink) {
    hostent h{};
    ASSERT_EQ(YxHostGetByName((unsigned char*)"192.0.2.7", &h), 0);
    EXPECT_STREQ(h.h_name, "192.0.2.7");
    EXPECT_EQ(h.h_addrtype, AF_INET);
    EXPECT_EQ(h.h_length, 4);
    unsigned addr = 0;
    std::memcpy(&addr, h.h_addr_list[0], 4);
    // The bytes are in network order: 192, 0, 2, 7 read as a little-endian integer give
    // 0x070200c0.
    EXPECT_EQ(addr, 0x070200c0u);
    EXPECT_EQ(h.h_addr_list[1], nullptr);
    EXPECT_EQ(h.h_aliases[0], nullptr);
    // 300 characters exceed the 255 that DNS allows a name. Like the empty and null names below,
    // it fails at once.
    std::string too_long(300, 'a');
    EXPECT_EQ(YxHostGetByName((unsigned char*)too_long.c_str(), &h), SOCKET_ERROR);
    EXPECT_EQ(YxHostGetByName((unsigned char*)"", &h), SOCKET_ERROR);
    EXPECT_EQ(YxHostGetByName(nullptr, &h), SOCKET_ERROR);
}

} // namespace
