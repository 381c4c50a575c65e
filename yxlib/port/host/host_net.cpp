// Host port of the network firmware: the network tick rate and count.
//
// Timer 0 is the millisecond timer and advances yxnet_cticks with every
// interrupt, so the network tick count is a millisecond count on this port.
// YxNetTpsSet records the rate the application asks for as milliseconds
// per network tick in yxnet_MSPT. The network's seed comes from the wall
// clock and the process, or is a constant on the deterministic clock.
#include <time.h>
#include <unistd.h>

#include "host_machine.h"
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

unsigned swi_net_seed(void) {
    yxhost_irq_point();
    if (!yxhost_machine_realtime()) return 0x2f6b1d35u;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (unsigned)ts.tv_sec * 2654435761u ^ (unsigned)ts.tv_nsec ^ (unsigned)getpid() << 16;
}
