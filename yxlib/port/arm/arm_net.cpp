// Network firmware of the ARM port: the console's serial port on the
// board's second PL011 UART, the network tick rate and count, and the seed
// of the network's random numbers from the real-time clock.
//
// A bare UART reports no hang-up: a line that goes away is noticed by the
// stack's echo supervision.
#include "arm_board.h"
#include "arm_run.h"
#include "yxfw_net.h"
#include "yxstdlib.h"

namespace {

bool s_open;

// --uart-baud: bytes move no faster than the line's rate on the board's
// clock, ten bits a byte, each way.
uint64_t s_tx_next_ns, s_rx_next_ns;

uint64_t byte_ns() {
    unsigned baud = yxarm_run().uart_baud;
    return baud ? 10000000000ull / baud : 0;
}

bool line_free(uint64_t next_ns) { return !byte_ns() || yxarm_clock_ns() >= next_ns; }

void line_used(uint64_t& next_ns) {
    if (!byte_ns()) return;
    uint64_t now = yxarm_clock_ns();
    next_ns = (next_ns > now ? next_ns : now) + byte_ns();
}

bool valid(int port) { return port == 0; }

void ensure_open() {
    if (s_open) return;
    yxarm_uart1_init();
    s_open = true;
}

}  // namespace

void swi_uart_reset(int port) {
    if (!valid(port)) return;
    ensure_open();
    yxarm_uart1_flush_input();
}

void swi_uart_open(int port, int baud, int mode) {
    (void)baud; // the line's speed is the run's (--uart-baud); one mode, 8N1
    (void)mode;
    if (!valid(port)) return;
    s_open = false;
    ensure_open();
}

void swi_uart_sendc(int port, unsigned char ch) {
    if (!valid(port)) return;
    ensure_open();
    yxarm_uart1_send(ch);
    line_used(s_tx_next_ns);
}

int swi_uart_getc(int port, unsigned char* ch) {
    if (!valid(port) || !ch) return 0;
    ensure_open();
    if (!line_free(s_rx_next_ns) || !yxarm_uart1_receive(ch)) return 0;
    line_used(s_rx_next_ns);
    return 1;
}

int swi_uart_sendready(int port) {
    if (!valid(port)) return 0;
    ensure_open();
    return line_free(s_tx_next_ns) && yxarm_uart1_can_send() ? 1 : 0;
}

int swi_uart_lost(int port) {
    (void)port;
    return 0;
}

// Timer 0 is the millisecond timer and advances yxnet_cticks: the network
// tick count is a millisecond count; the rate asked for is kept as
// milliseconds per network tick.
void YxNetTpsSet(int net_tps) {
    if (net_tps < 1) net_tps = 1;
    if (net_tps > 1000) net_tps = 1000;
    yxnet_MSPT = 1000 / net_tps;
    yxnet_cur_ms = 0;
}

unsigned swi_net_tick_get(void) { return yxnet_cticks; }

unsigned swi_net_seed(void) { return yxarm_rtc_seconds() * 2654435761u ^ yxnet_cticks; }
