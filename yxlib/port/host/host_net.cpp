// Host port of the network firmware: the network tick rate and count.
//
// Timer 0 is the millisecond timer and advances yxnet_cticks with every
// interrupt, so the network tick count is a millisecond count on this port.
// YxNetTpsSet records the rate the application asks for as milliseconds
// per network tick in yxnet_MSPT.
#include "yxfw_net.h"
#include "yxhost.h"
#include "yxstdlib.h"

void YxNetTpsSet(int net_tps) {
    yxhost_irq_point();
    if (net_tps < 1) net_tps = 1;
    if (net_tps > 1000) net_tps = 1000;
    yxnet_MSPT = 1000 / net_tps;
    yxnet_cur_ms = 0;
}

unsigned swi_net_tick_get(void) {
    yxhost_irq_point();
    return yxnet_cticks;
}
