// The network family on the processor: dials yxnetpeer over the board's
// second UART (qemu connects it to a pty, run-qemu-net.sh puts the peer on
// the other end), authenticates with CHAP, resolves a name and runs TCP and
// UDP echoes. Each step prints a line on the first UART; the exit status is
// the verdict.
#include <stdio.h>
#include <string.h>

#include "arm_port.h"
#include "yxlib.h"

namespace {

int s_failed;

void step(const char* what, bool ok) {
    printf("%s %s\n", what, ok ? "ok" : "FAILED");
    if (!ok) s_failed = 1;
}

void setup() {
    yx_comm_opt.baudrate = 115200;
    yx_comm_opt.uart_reset = swi_uart_reset;
    yx_comm_opt.uart_open = swi_uart_open;
    yx_comm_opt.uart_sendc = swi_uart_sendc;
    yx_comm_opt.uart_getc = swi_uart_getc;
    yx_comm_opt.uart_sendready = swi_uart_sendready;
    yx_comm_opt.uart_lost = swi_uart_lost;
    strcpy(yx_inet_opt.yx_phone_num, "5551234");
    strcpy(yx_inet_opt.yx_modem_init_cmd, "ATZ");
    strcpy(yx_inet_opt.yx_userid, "console");
    strcpy(yx_inet_opt.yx_pwd, "arm-secret");
    yx_inet_opt.yx_ppp_tmo = 20000;
    yx_inet_opt.yx_line_tmo = 3000;
}

// The peer may open its side of the line a moment after the board starts:
// a dial that got no answer is tried again.
bool resolve(unsigned* addr) {
    for (int attempt = 0; attempt < 6; ++attempt) {
        hostent h;
        if (YxHostGetByName((unsigned char*)"echo.test", &h) == 0) {
            memcpy(addr, h.h_addr_list[0], 4);
            return true;
        }
        printf("dial attempt %d: error %d\n", attempt + 1, YxSockErrGet(-1));
    }
    return false;
}

sockaddr_in echo_addr(unsigned addr) {
    sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(7);
    to.sin_addr.s_addr = addr;
    return to;
}

bool tcp_echo(unsigned addr) {
    static unsigned char out[6000], back[6000];
    for (int i = 0; i < (int)sizeof out; ++i) out[i] = (unsigned char)(i * 7 + 1);
    int so = YxSockCreate(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = echo_addr(addr);
    if (YxSockConnect(so, &to) != 0) return false;
    int sent = 0, got = 0;
    while (got < (int)sizeof out) {
        if (sent < (int)sizeof out) {
            int n = YxSockSend(so, out + sent, (int)sizeof out - sent < 1024 ? (int)sizeof out - sent : 1024,
                               MSG_DONTWAIT);
            if (n > 0) sent += n;
            else if (YxSockErrGet(so) != EWOULDBLOCK) break;
        }
        int n = YxSockRecv(so, back + got, (int)sizeof back - got, sent < (int)sizeof out ? MSG_DONTWAIT : 0);
        if (n > 0) got += n;
        else if (n == 0 || YxSockErrGet(so) != EWOULDBLOCK) break;
    }
    YxSockClose(so);
    return got == (int)sizeof out && memcmp(out, back, sizeof out) == 0;
}

bool udp_echo(unsigned addr) {
    int so = YxSockCreate(AF_INET, SOCK_DGRAM, 0);
    int timeout = 5000;
    YxSockOptSet(so, SO_RCVTIMEO, &timeout);
    sockaddr_in to = echo_addr(addr);
    const char msg[] = "a datagram from the console's processor";
    unsigned char back[64] = {0};
    int n = YxSockSendto(so, (unsigned char*)msg, sizeof msg, 0, &to);
    int m = YxSockRecvfrom(so, back, sizeof back, 0, nullptr);
    YxSockClose(so);
    return n == (int)sizeof msg && m == (int)sizeof msg && memcmp(back, msg, sizeof msg) == 0;
}

}  // namespace

void YxMain(void*) {
    setup();
    step("network start", YxNetInit(1000) == YXC_ENET_OK);
    unsigned addr = 0;
    bool named = resolve(&addr);
    step("dial, CHAP and name lookup", named && addr == YX_HTONL(0xc0000201u)); // 192.0.2.1
    if (named) {
        step("tcp echo", tcp_echo(addr));
        step("udp echo", udp_echo(addr));
    }
    printf("%s\n", s_failed ? "net_arm FAILED" : "net_arm passed");
    yxarm_set_exit_status(s_failed);
}
