/* Keys, system start, USB line check and random numbers. */
#ifndef YXSTDLIB_H
#define YXSTDLIB_H

#include "yxtypes.h"

YX_BEGIN_C

/* Key bits of the key word: a bit is set while its key is held. A key
   script (--keys) names them LEFT, DOWN, RIGHT, UP, F2, F3, ENTER, F1, START
   and SELECT; the PC window maps the arrow keys, Enter, Space (START), Tab or
   Backspace (SELECT), F1/F2/F3 and Q/W/E (F1/F2/F3). */
#define YXC_VK_NONE 0x00 /* no key held */
#define YXC_VK_LEFT 0x01 /* pad left */
#define YXC_VK_DOWN 0x02 /* pad down */
#define YXC_VK_RIGHT 0x04 /* pad right */
#define YXC_VK_UP 0x08 /* pad up */
#define YXC_VK_F2 0x10 /* function key 2 (also YXC_VK_FL) */
#define YXC_VK_F3 0x20 /* function key 3 (also YXC_VK_FB) */
#define YXC_VK_ENTER 0x40 /* the enter key (also YXC_VK_FA) */
#define YXC_VK_F1 0x80 /* function key 1 (also YXC_VK_FR) */
#define YXC_VK_START 0x100 /* START */
#define YXC_VK_SELECT 0x200 /* SELECT */

/* Second names of four keys. */
#define YXC_VK_FA YXC_VK_ENTER /* same bit as YXC_VK_ENTER */
#define YXC_VK_FB YXC_VK_F3 /* same bit as YXC_VK_F3 */
#define YXC_VK_FL YXC_VK_F2 /* same bit as YXC_VK_F2 */
#define YXC_VK_FR YXC_VK_F1 /* same bit as YXC_VK_F1 */

/* Firmware timer record (the start-up programs the two hardware timers
   with it). */
typedef struct tag_timer_reg {
    int cmd;                   /* 0 stop all, 1 set, 2 start */
    int val_timer;             /* timer number, 0 or 1 */
    void (*evt_handler)(void); /* interrupt handler */
    int val_freq;
    int val_tps;               /* interrupts a second at TMR01_FREQ */
} tag_timer_reg;

#define TMR01_FREQ 20000 /* base frequency of the hardware timers */
#define TMR0_TPS 1000 /* timer 0 rate: the millisecond count */

/* The key word now (YXC_VK_* bits of the keys held at this moment). Keys
   pressed and released between two calls are not seen: poll at least once
   a frame. Also records which bits changed since the previous read (see
   YxKeyChanged). */
int YxKeyGet(void);
/* Stores the key word now in *data and returns the bits that changed since
   the previous read (pressed or released: and with *data for presses). */
int YxKeyGetEx(int* data);
/* The bits that changed at the last YxKeyGet or YxKeyGetEx. */
int YxKeyChanged(void);
/* Forgets the previous key word and the changed bits (both 0). The start-up
   calls it. */
void YxKeyInit(void);
/* Sets the polling count the firmware's key service uses (values below 1
   become 1). */
void YxKeyPollingTimeSet(int loop_cnt);

/* Start-up step: programs timer 0 (the millisecond count) and timer 1 (the
   2 ms kernel tick). Not for applications. */
void _system_timer_init(void);
/* Start-up step: YxKeyInit, then _system_timer_init. Not for applications. */
void _yx_sdk_init(void);

/* 1 when a USB host sends frames on the line, else 0 (and the line is
   reset). Busy-waits 30 ms of YxTickCountGet without giving up the
   processor. */
int YxUSBLineCheck(void);
/* Descrambles the stored user name p_id and password p_pwd in place (16
   bytes each, either may be null) with the key YXCFG_USER_INFO_KEY
   (yxconfig.h); a second call scrambles them again. */
void __decode_user_info(unsigned char* p_id, unsigned char* p_pwd);

/* Seeds the random generator; the same seed gives the same sequence. Before
   the first call every number is 0. No lock: the state is shared. */
void YxSrand(int seed);
/* The next pseudo-random number, 0..65535. */
unsigned YxRand(void);
/* A pseudo-random number from 0 to n - 1, evenly spread (each attempt takes
   two steps of the generator). n = 0 gives 0; n above 65535 gives
   YxRand(). */
unsigned YxRandN(unsigned n);

/* Network tick count, advanced by the millisecond timer. */
extern volatile unsigned yxnet_cticks;
/* Milliseconds per network tick as the TCP/IP stack counts; 1000 at load. */
extern volatile int yxnet_MSPT;
/* Millisecond counter of the network timing. */
extern volatile int yxnet_cur_ms;
/* Hardware version word; 0, not used by the library. */
extern unsigned __yxver_for_hw;
/* Firmware version word; 0, not used by the library. */
extern unsigned __yxver_for_fw;
/* Firmware pointer kept for applications; null, not used by the library. */
extern void* _timepassed;
/* Key register pointer kept for applications; null, not used by the library. */
extern void* _reg_io_key_a;
/* Key register pointer kept for applications; null, not used by the library. */
extern void* _reg_io_key_b;

YX_END_C

#endif
