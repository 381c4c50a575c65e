/* The console's serial port, as the firmware offers it: the calls an
   application puts into yx_comm_opt (yxnet.h) to run the network over the
   serial line, or uses itself to talk to whatever is on the line.

   Port 0 is the only port; the calls never block. */
#ifndef YXSERIAL_H
#define YXSERIAL_H

#include "yxtypes.h"

YX_BEGIN_C

/* Drops what waits in both directions. */
void swi_uart_reset(int port);
/* Sets the line speed (mode: 1, eight data bits, no parity, one stop bit).
   A line that was lost is opened again. */
void swi_uart_open(int port, int baud, int mode);
/* Queues one byte for sending; call swi_uart_sendready first. */
void swi_uart_sendc(int port, unsigned char ch);
/* Non-zero with a received byte in *ch, 0 when none is waiting. */
int swi_uart_getc(int port, unsigned char* ch);
/* Non-zero when a byte can be queued. */
int swi_uart_sendready(int port);
/* Non-zero once the line is gone (the far end hung up, or the port failed);
   it stays so until swi_uart_open opens the line again. */
int swi_uart_lost(int port);
/* The network tick count (see YxNetInit). */
unsigned swi_net_tick_get(void);

YX_END_C

#endif
