/* Keys, system start, USB line check and random numbers. */
#ifndef YXSTDLIB_H
#define YXSTDLIB_H

#include "yxtypes.h"

/* Gives C and C++ callers one C-linkage interface. The key codes are distinct single bits, and the
   FA to FR names are aliases of four of them. A timer is set up by filling a tag_timer_reg for the
   firmware's timer service. */
YX_BEGIN_C

#define YXC_VK_NONE 0x00
#define YXC_VK_LEFT 0x01
#define YXC_VK_DOWN 0x02
#define YXC_VK_RIGHT 0x04
#define YXC_VK_UP 0x08
#define YXC_VK_F2 0x10
#define YXC_VK_F3 0x20
#define YXC_VK_ENTER 0x40
#define YXC_VK_F1 0x80
#define YXC_VK_START 0x100
#define YXC_VK_SELECT 0x200

#define YXC_VK_FA YXC_VK_ENTER
#define YXC_VK_FB YXC_VK_F3
#define YXC_VK_FL YXC_VK_F2
#define YXC_VK_FR YXC_VK_F1

/* Firmware timer record. */
typedef struct tag_timer_reg {
    /* The ARM port stops both timers on 0, whatever the other fields hold, and programs val_timer
       on 1. */
    int cmd;
    int val_timer;
    void (*evt_handler)(void); /* interrupt handler */
    /* With val_tps it sets the period: 1000000 * val_freq / (val_tps * TMR01_FREQ) microseconds,
       so 20000 and 1000 give 1000. */
    int val_freq;
    int val_tps;
} tag_timer_reg;

#define TMR01_FREQ 20000
#define TMR0_TPS 1000

int YxKeyGet(void);
int YxKeyGetEx(int* data);
int YxKeyChanged(void);
void YxKeyInit(void);
void YxKeyPollingTimeSet(int loop_cnt);

void _system_timer_init(void);
void _yx_sdk_init(void);

int YxUSBLineCheck(void);
void __decode_user_info(unsigned char* p_id, unsigned char* p_pwd);

void YxSrand(int seed);
unsigned YxRand(void);
unsigned YxRandN(unsigned n);

/* Shared globals of the start-up support. */
extern volatile unsigned yxnet_cticks;
extern volatile int yxnet_MSPT;
extern volatile int yxnet_cur_ms;
extern unsigned __yxver_for_hw;
extern unsigned __yxver_for_fw;
extern void* _timepassed;
extern void* _reg_io_key_a;
extern void* _reg_io_key_b;

YX_END_C

#endif
