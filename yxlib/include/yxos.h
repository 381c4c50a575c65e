/* Kernel: thread slots, scheduling, resource locks, program timers. */
#ifndef YXOS_H
#define YXOS_H

#include "yxtypes.h"

YX_BEGIN_C

/* Slot handles; the slot's index in _yx_thread_list equals the handle. */
typedef enum {
    H_THREAD_SOUND = 0,
    H_THREAD_IDLE = 1,
    H_THREAD_YXMAIN = 2,
    H_THREAD_NET = 3,
    H_THREAD_TMR0 = 4,
    H_THREAD_TMR1 = 5,
    H_THREAD_TMR2 = 6,
    H_THREAD_TMR3 = 7
} H_THREAD;

#define YXOS_MAX_THREADS 8

/* Priorities: a smaller number is more urgent. */
#define YXOS_PRIO_HARD_RT 0
#define YXOS_PRIO_SOFT_RT 1
#define YXOS_PRIO_ABOVE_NORMAL 2
#define YXOS_PRIO_NORMAL 3
#define YXOS_PRIO_BELOW_NORMAL 4
#define YXOS_PRIO_LOW 5
#define YXOS_PRIO_IDLE_LEVEL 6

/* Thread states. */
#define YXOS_STAT_RUN 0x01
#define YXOS_STAT_READY 0x02
#define YXOS_STAT_SUSPEND 0x04
#define YXOS_STAT_NO_OPER 0x08
#define YXOS_STAT_PEND 0x10
#define YXOS_STAT_BLOCKED 0x20
#define YXOS_STAT_RT_PEND 0x40
#define YXOS_STAT_PAUSED 0x80

/* Kernel status word bits. */
#define YXOS_CONT_STARTED 0x1
#define YXOS_CONT_SCHED_LOCKED 0x2
#define YXOS_CONT_PRIO_REV 0x4

#define ALLOW_PRIORITY_REVERSION 0x1
#define YXOS_DFT_RUNNING_TIME 20
#define YXOS_DFT_SUSPEND_TIME 5

/* Resources and the t_flag bit of each. */
#define YXOS_RESID_MEM 0
#define YXOS_RESID_NET 1
#define YXOS_RESID_FIO 2
#define YXOS_RESID_GDI 3
#define YXOS_MAX_RESOURCES 4

#define YXOS_FLAG_NORMAL 0
#define YXOS_FLAG_PEND_MEM 0x1
#define YXOS_FLAG_PEND_NET 0x2
#define YXOS_FLAG_PEND_FIO 0x4
#define YXOS_FLAG_PEND_GDI 0x8
#define YXOS_FLAG_PEND_SPKEY_A 0x10
#define YXOS_FLAG_PEND_SPKEY_B 0x20

#define PEND_BUF_COUNT 8
#define PEND_OFF_MEM 0
#define PEND_OFF_NET 8
#define PEND_OFF_FIO 16
#define PEND_OFF_GDI 24

#define HARD_RT_STACK_SIZE 2048
#define IDLE_STACK_SIZE 256

/* Kernel result codes. */
#define YXOS_ERR_OK 0
#define YXOS_ERR_NOEFFECT 1
#define YXOS_ERR_INVALIDARG 2
#define YXOS_ERR_ALREADY_USED 3
#define YXOS_ERR_INVALID_ACCESS 4
#define YXOS_ERR_OUTOFMEM 5
#define YXOS_ERR_STACK 6
#define YXOS_ERR_PENDED_THREAD 7

typedef void (*YX_THREAD_FUNC)(void* arg);

/* One thread slot. */
typedef struct tagYX_THREAD {
    int* stack_ptr;      /* saved stack pointer: the saved register frame */
    int* init_stack_ptr; /* stack block from the heap, null when none */
    int stk_size;        /* bytes, a multiple of 128 once set by the kernel */
    int t_id;            /* slot number 0..7 */
    int t_priority;      /* 0..6 */
    int t_state;         /* YXOS_STAT_* */
    int t_stop_tick;     /* ageing counter */
    int t_run_tick;      /* ticks in RUN since it last got the processor */
    int t_delay_tick;    /* ticks in SUSPEND so far */
    int t_max_delay;     /* ticks a SUSPEND lasts */
    int t_max_run;       /* time slice in ticks, 0 = no limit */
    int t_flag;          /* YXOS_FLAG_PEND_* bits of resources taken */
    YX_THREAD_FUNC entry_point;
} YX_THREAD;

/* Program timers. */
#define YXC_MAXPROGTIMER 4

typedef struct tagPROGTIMER {
    int enableflag;
    int max_exec_tick;
    int tmr_tps;
    void (*irq_tmrfunc)(void);
} PROGTIMER;

/* The application's entry, run in slot H_THREAD_YXMAIN. */
void YxMain(void* arg);

int YxKernelInitialize(void);
int YxThreadOptSet(H_THREAD th, int priority, int stk_size);

int YxTimerOptSet(int idx, int tmr_tps, int max_exec_tick, void (*irq_tmrfunc)(void));
int YxTimerSet(int idx);
int YxTimerPause(int idx);
int YxTimerResume(int idx);
void YxTimerKill(int idx);

int _is_yxnet_available(void);
void YxNetThreadAct(void (*t_func)(void));
void YxNetThreadDelete(void);
void YxProcTCPIP(void* arg);

/* Resource locks (YXOS_RESID_*): the library takes MEM, NET and FIO
   itself; GDI is free for the application. Not recursive. idx is the
   resource id, 0 to YXOS_MAX_RESOURCES - 1; any other id is ignored. A
   lock waits until the resource is free; an unlock by a thread that does
   not hold it does nothing. */
void _yx_os_res_lock(int idx);
void _yx_os_res_unlock(int idx);

/* Firmware services an application may call. */
unsigned YxTickCountGet(void);
void YxThreadSleep(int ticks);
int YxPredefinedStackGet(int slot);

YX_END_C

#endif
