/* modemglue: the modem routines the dialler calls: a busy wait that keeps
   the stack running, the carrier test, port status and hang-up. */
#include "yxstdlib.h"
#include "yxnet/yxnet_internal.h"

void dial_delay(unsigned ticks) {
    ++in_dialcheck;
    unsigned start = yxnet_cticks;
    /* Elapsed time in unsigned arithmetic survives the counter wrapping. */
    while ((unsigned)(yxnet_cticks - start) < ticks) tk_yield();
    --in_dialcheck;
}

int modem_DCD(int unit) {
    (void)unit;
    return d_state == D_CONNECTED ? 0 : -1;
}

void modem_portstat(void* pio, int unit) {
    (void)unit;
    ns_printf(pio, "Not implemented for this UART\n");
}

int hangup(void* pio) {
    (void)pio;
    return modem_hangup(modem_unit);
}
