/* yxnetlib: option records, the network start and the socket API.

   Every socket call takes the kernel's NET lock around the stack call, so
   the stack is entered by one thread at a time: the network thread holds
   the same lock around each tk_yield step. */
#include "yxconfig.h"
#include "yxos.h"
#include "yxos/yxos_internal.h"
#include "yxnet/yxnet_internal.h"

YX_COMM_OPT yx_comm_opt;
YX_COMM_MEM yx_comm_mem;
YX_INET_OPT yx_inet_opt;

/* Guards pktdemux against re-entry (a blocking call inside the stack runs
   tk_yield itself). */
static int inside_pktdemux;

static const int kBigBufs = 20, kBigBufSize = 1536;
static const int kLilBufs = 20, kLilBufSize = 128;
static const unsigned kTcpSpace = 8192;

static void net_lock(void) { _yx_os_res_lock(YXOS_RESID_NET); }
static void net_unlock(void) { _yx_os_res_unlock(YXOS_RESID_NET); }

/* The application's LCP echo supervision (YxNetKeepAliveSet); 0 keeps the
   stack's defaults. */
static int s_keepalive_s, s_keepalive_fails;

/* The secret the console answers CHAP with: the password, or the default
   secret setting when the application gave none. */
static void choose_secret(struct nvparam* nv) {
    if (yx_inet_opt.yx_pwd[0])
        _yxnet_strlcpy(nv->secret, yx_inet_opt.yx_pwd, sizeof nv->secret);
    else
        _yxnet_strlcpy(nv->secret, YXCFG_PPP_DEFAULT_SECRET, sizeof nv->secret);
}

static void open_serial_port(void) {
    if (yx_comm_opt.uart_open) yx_comm_opt.uart_open(0, yx_comm_opt.baudrate, 1);
    if (yx_comm_opt.uart_reset) yx_comm_opt.uart_reset(0);
}

static void fill_parameters(void) {
    _yxnet_params_from_options(&netsettings);
    choose_secret(&netsettings);
    ip_addr dns = 0;
    /* The option may be empty or malformed: no DNS server then. */
    char text[MAX_PARAM_STRING];
    _yxnet_strlcpy(text, yx_inet_opt.yx_dns_addr, sizeof text);
    if (in_reshost(text, &dns, 3) != 0) dns = 0;
    netsettings.dns_servers[0] = dns;
    netsettings.ppp_keepalive = (unsigned short)s_keepalive_s;
}

static void fill_stack_state(void) {
    for (int i = 0; i < MAXNETS; ++i) {
        netstatic[i].n_ipaddr = 0;
        netstatic[i].n_defgw = 0;
        netstatic[i].snmask = 0;
    }
    bigbufs = kBigBufs;
    bigbufsiz = kBigBufSize;
    lilbufs = kLilBufs;
    lilbufsiz = kLilBufSize;
    tcp_sendspace = kTcpSpace;
    tcp_recvspace = kTcpSpace;
    ifNumber = 0;
}

int YxNetInit(int net_tps) {
    if (_is_yxnet_available()) return YXC_ENET_ALREADY_USED;
    open_serial_port();
    fill_parameters();
    fill_stack_state();
    quil_init_ppp_var();
    ppp_keepalive_fails = s_keepalive_fails;
    YxNetTpsSet(net_tps);
    if (ip_startup() != 0) return YXC_ENET_INITFAIL;
    for (int i = 0; i < MAXDNSSERVERS; ++i) dns_servers[i] = netsettings.dns_servers[i];
    YxNetThreadAct(tk_yield);
    return YXC_ENET_OK;
}

/* Runs one stack call under the NET lock and returns its result. */
template <class Call>
static int under_net_lock(Call call) {
    net_lock();
    int rc = call();
    net_unlock();
    return rc;
}

int YxNetKeepAliveSet(int interval_s, int fails) {
    if (interval_s < 0 || interval_s > 255 || fails < 0 || fails > 255) return YXC_ENET_INVALIDARG;
    return under_net_lock([&] {
        s_keepalive_s = interval_s;
        s_keepalive_fails = fails;
        /* A running network takes it from its next dial on. */
        netsettings.ppp_keepalive = (unsigned short)interval_s;
        ppp_keepalive = interval_s;
        ppp_keepalive_fails = fails;
        return YXC_ENET_OK;
    });
}

int YxNetParseIp(unsigned char* host, unsigned* m_ip) {
    if (!host || !m_ip) return YXC_ENET_INVALIDARG;
    int rc = under_net_lock([&] { return in_reshost((char*)host, m_ip, 3); });
    return rc == 0 ? YXC_ENET_OK : YXC_ENET_INVALIDARG;
}

static void announce_send(void) {
    if (yx_inet_opt.deliver_state) yx_inet_opt.deliver_state(GNS_USR_SEND);
}

int YxSockCreate(int family, int type, int protocol) {
    return under_net_lock([&] { return t_socket(family, type, protocol); });
}

int YxSockConnect(int so, struct sockaddr_in* s_addr) {
    return under_net_lock([&] { return t_connect(so, s_addr); });
}

/* The application hears of every send before the lock is taken. */
int YxSockSend(int so, unsigned char* msg, int len, int flags) {
    announce_send();
    return under_net_lock([&] { return t_send(so, msg, len, flags); });
}

int YxSockSendto(int so, unsigned char* msg, int len, int flags, struct sockaddr_in* s_addr) {
    announce_send();
    return under_net_lock([&] { return t_sendto(so, msg, len, flags, s_addr); });
}

int YxSockRecv(int so, unsigned char* msg, int len, int flags) {
    return under_net_lock([&] { return t_recv(so, msg, len, flags); });
}

int YxSockRecvfrom(int so, unsigned char* msg, int len, int flags, struct sockaddr_in* s_addr) {
    return under_net_lock([&] { return t_recvfrom(so, msg, len, flags, s_addr); });
}

int YxSockClose(int so) {
    return under_net_lock([&] { return t_socketclose(so); });
}

int YxSockShutdown(int so, int how) {
    return under_net_lock([&] { return t_shutdown(so, how); });
}

int YxSockPerrGet(int so, struct sockaddr_in* peer) {
    return under_net_lock([&] { return t_getpeername(so, peer); });
}

int YxSockNameGet(int so, struct sockaddr_in* name) {
    return under_net_lock([&] { return t_getsockname(so, name); });
}

int YxSockOptGet(int so, int optname, void* optval) {
    return under_net_lock([&] { return t_getsockopt(so, optname, optval); });
}

int YxSockOptSet(int so, int optname, void* optval) {
    return under_net_lock([&] { return t_setsockopt(so, optname, optval); });
}

int YxHostGetByName(unsigned char* name, struct hostent* p_hostent) {
    return under_net_lock([&] { return t_gethostbyname((char*)name, p_hostent); });
}

int YxSockConnected(int s) {
    return under_net_lock([&] {
        struct socket* so = so_lookup(s);
        return so && (so->so_state & SS_ISCONNECTED) ? 1 : 0;
    });
}

int YxSockErrGet(int so) {
    return under_net_lock([&] { return t_errno(so); });
}

void packet_check(void) {
    if (inside_pktdemux) return;
    ++inside_pktdemux;
    pktdemux();
    --inside_pktdemux;
}

void tk_yield(void) {
    packet_check();
    inet_timer();
}
