/* serialio: the stack's serial port, forwarded to the application's
   yx_comm_opt functions (always port 0), and the console stubs: the stack's
   console input is empty and its output goes nowhere. A function the
   application left unset acts as a port with nothing attached. */
#include "yxnet/yxnet_internal.h"

int kbhit(void) { return 0; }

int getch(void) { return -1; }

void dputchar(int ch) { (void)ch; }

int uart_init(int unit) {
    (void)unit;
    if (yx_comm_opt.uart_open) yx_comm_opt.uart_open(0, yx_comm_opt.baudrate, 1);
    return 0;
}

int uart_getc(int unit) {
    (void)unit;
    unsigned char ch = 0;
    if (!yx_comm_opt.uart_getc || !yx_comm_opt.uart_getc(0, &ch)) return -1;
    return ch;
}

void uart_putc(int unit, int ch) {
    (void)unit;
    if (yx_comm_opt.uart_sendc) yx_comm_opt.uart_sendc(0, (unsigned char)(ch & 0xff));
}

int uart_ready(int unit) {
    (void)unit;
    return yx_comm_opt.uart_sendready && yx_comm_opt.uart_sendready(0) ? -1 : 0;
}

int uart_lost(int unit) {
    (void)unit;
    return yx_comm_opt.uart_lost && yx_comm_opt.uart_lost(0) ? -1 : 0;
}
