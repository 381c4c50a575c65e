/* Kernel: thread slots, scheduling, resource locks, program timers.

   Every program runs under a small priority kernel with eight thread slots,
   one per fixed role. Time is counted in two units: the kernel tick is 2 ms
   (500 a second; YxThreadSleep and the timers' periods count it), and the
   millisecond count of YxTickCountGet runs at 1000 a second. */
#ifndef YXOS_H
#define YXOS_H

#include "yxtypes.h"

YX_BEGIN_C

/* Slot handles; the slot's index in _yx_thread_list equals the handle.
   Each slot has a fixed role. */
typedef enum {
    H_THREAD_SOUND = 0,  /* the sound mixer, priority 0 */
    H_THREAD_IDLE = 1,   /* runs when nothing else can, priority 6 */
    H_THREAD_YXMAIN = 2, /* the application's YxMain, priority 3 */
    H_THREAD_NET = 3,    /* the TCP/IP stack, priority 1, after YxNetInit */
    H_THREAD_TMR0 = 4,   /* program timer 0, priority 2 */
    H_THREAD_TMR1 = 5,   /* program timer 1 */
    H_THREAD_TMR2 = 6,   /* program timer 2 */
    H_THREAD_TMR3 = 7    /* program timer 3 */
} H_THREAD;

#define YXOS_MAX_THREADS 8 /* thread slots */

/* Priorities: a smaller number is more urgent. */
#define YXOS_PRIO_HARD_RT 0 /* the sound thread */
#define YXOS_PRIO_SOFT_RT 1 /* the network thread */
#define YXOS_PRIO_ABOVE_NORMAL 2 /* the timer threads */
#define YXOS_PRIO_NORMAL 3 /* YxMain */
#define YXOS_PRIO_BELOW_NORMAL 4 /* free for the application */
#define YXOS_PRIO_LOW 5 /* the lowest YxThreadOptSet accepts */
#define YXOS_PRIO_IDLE_LEVEL 6 /* the idle thread */

/* Thread states (t_state). */
#define YXOS_STAT_RUN 0x01 /* owns the processor */
#define YXOS_STAT_READY 0x02 /* may be chosen to run */
#define YXOS_STAT_SUSPEND 0x04 /* sleeping until t_delay_tick reaches t_max_delay */
#define YXOS_STAT_NO_OPER 0x08 /* slot not in service */
#define YXOS_STAT_PEND 0x10 /* waiting for a resource lock */
#define YXOS_STAT_BLOCKED 0x20 /* the sound thread waiting for its next interrupt */
#define YXOS_STAT_RT_PEND 0x40 /* defined; nothing sets it */
#define YXOS_STAT_PAUSED 0x80 /* a timer thread stopped by YxTimerPause */

/* Kernel status word bits. */
#define YXOS_CONT_STARTED 0x1 /* threads are being scheduled */
#define YXOS_CONT_SCHED_LOCKED 0x2 /* the running thread keeps the processor at ticks */
#define YXOS_CONT_PRIO_REV 0x4 /* ageing lets a waiting lower priority win; nothing sets it */

#define ALLOW_PRIORITY_REVERSION 0x1 /* defined; no user */
#define YXOS_DFT_RUNNING_TIME 20 /* time slice of every slot at creation, in ticks */
#define YXOS_DFT_SUSPEND_TIME 5 /* defined; no user */

/* Resources (the idx of _yx_os_res_lock); bit n of t_flag is resource n. */
#define YXOS_RESID_MEM 0 /* the heap */
#define YXOS_RESID_NET 1 /* the TCP/IP stack */
#define YXOS_RESID_FIO 2 /* the card file system */
#define YXOS_RESID_GDI 3 /* free for the application's drawing */
#define YXOS_MAX_RESOURCES 4 /* number of resources */

/* Bits of t_flag: resources the thread took. */
#define YXOS_FLAG_NORMAL 0 /* none taken */
#define YXOS_FLAG_PEND_MEM 0x1 /* took YXOS_RESID_MEM */
#define YXOS_FLAG_PEND_NET 0x2 /* took YXOS_RESID_NET */
#define YXOS_FLAG_PEND_FIO 0x4 /* took YXOS_RESID_FIO */
#define YXOS_FLAG_PEND_GDI 0x8 /* took YXOS_RESID_GDI */
#define YXOS_FLAG_PEND_SPKEY_A 0x10 /* defined; no user */
#define YXOS_FLAG_PEND_SPKEY_B 0x20 /* defined; no user */

/* The waiting queues: one ring of 8 places per resource. */
#define PEND_BUF_COUNT 8 /* places per queue (at most 7 threads wait) */
#define PEND_OFF_MEM 0 /* first place of the MEM queue */
#define PEND_OFF_NET 8 /* first place of the NET queue */
#define PEND_OFF_FIO 16 /* first place of the FIO queue */
#define PEND_OFF_GDI 24 /* first place of the GDI queue */

#define HARD_RT_STACK_SIZE 2048 /* stack bytes of the sound thread */
#define IDLE_STACK_SIZE 256 /* stack bytes of the idle thread */

/* Kernel result codes. */
#define YXOS_ERR_OK 0 /* done */
#define YXOS_ERR_NOEFFECT 1 /* nothing to do: no function, rate too high, timer not started */
#define YXOS_ERR_INVALIDARG 2 /* slot, timer index, priority or rate out of range */
#define YXOS_ERR_ALREADY_USED 3 /* the timer is running already */
#define YXOS_ERR_INVALID_ACCESS 4 /* another thread's running stack cannot be replaced */
#define YXOS_ERR_OUTOFMEM 5 /* no heap block for the stack */
#define YXOS_ERR_STACK 6 /* stack too small (below 256 bytes, or not above the depth in use) */
#define YXOS_ERR_PENDED_THREAD 7 /* the timer thread holds a resource and cannot be paused */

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

/* Program timers: each runs a function of the application periodically in
   its own thread (slots H_THREAD_TMR0..3, priority 2). */
#define YXC_MAXPROGTIMER 4 /* number of program timers */

typedef struct tagPROGTIMER {
    int enableflag;    /* 1 while the timer runs */
    int max_exec_tick; /* time slice of the timer thread in ticks, 0 = none */
    int tmr_tps;       /* runs a second */
    void (*irq_tmrfunc)(void);
} PROGTIMER;

/* The application's entry, run in slot H_THREAD_YXMAIN once the start-up
   has set up the heap, the kernel, the keys and the timers. arg is null.
   On the PC the program ends when YxMain returns. */
void YxMain(void* arg);

/* Fills the eight slots and the kernel's tables (sound, idle, YxMain,
   network, four timers); the idle and YxMain slots become ready. The
   start-up calls it once, after the heap and before any thread runs; an
   application never calls it. Result YXOS_ERR_OK, or YXOS_ERR_OUTOFMEM when
   a slot's stack could not be allocated. */
int YxKernelInitialize(void);
/* Gives slot th a new stack of stk_size bytes (raised to a multiple of 128)
   and priority: a thread may grow its own running stack, or set up a slot
   that has none yet. Result YXOS_ERR_OK; YXOS_ERR_INVALIDARG for the sound or
   idle slot, a handle above 7, or a priority outside 2..5; YXOS_ERR_STACK for
   a size below 256 or not above the depth the stack uses now;
   YXOS_ERR_OUTOFMEM when the heap has no such block; YXOS_ERR_INVALID_ACCESS
   when another thread's running stack would be replaced. The slot is
   unchanged on failure. */
int YxThreadOptSet(H_THREAD th, int priority, int stk_size);

/* Describes program timer idx (0..3): irq_tmrfunc runs tmr_tps times a
   second once started, with a time slice of max_exec_tick ticks (0: none).
   Result YXOS_ERR_OK; YXOS_ERR_INVALIDARG for tmr_tps below 1 or idx outside
   0..3; YXOS_ERR_NOEFFECT for a null function; YXOS_ERR_ALREADY_USED while the
   timer runs (nothing changes). */
int YxTimerOptSet(int idx, int tmr_tps, int max_exec_tick, void (*irq_tmrfunc)(void));
/* Starts timer idx: with d = (1000 / tmr_tps) / 2 kernel ticks, the function
   first runs d - d / 2 ticks later and then every d ticks (so rates above
   500 a second are refused, and the real rate is 500 / d). Result
   YXOS_ERR_OK; YXOS_ERR_INVALIDARG for idx outside 0..3; YXOS_ERR_NOEFFECT
   for a rate above 500 or no function described; YXOS_ERR_ALREADY_USED when
   it runs; YXOS_ERR_STACK or YXOS_ERR_OUTOFMEM when its stack cannot be had.
   A killed timer can be started again. The timer's thread runs at the
   priority of its slot (2, or what YxThreadOptSet gave it before the start:
   a timer below YxMain's priority 3 runs only while YxMain waits, a
   background job that never delays it). */
int YxTimerSet(int idx);
/* Stops timer idx until YxTimerResume. Result YXOS_ERR_OK; YXOS_ERR_INVALIDARG
   for idx outside 0..3; YXOS_ERR_NOEFFECT for a timer never started or
   killed; YXOS_ERR_PENDED_THREAD while its thread holds a resource lock. A
   timer that pauses itself returns from the call once resumed. */
int YxTimerPause(int idx);
/* Lets a paused timer run again, its next run a full period later (called
   by the timer function itself it restarts the period). Result YXOS_ERR_OK;
   YXOS_ERR_INVALIDARG for idx outside 0..3; YXOS_ERR_NOEFFECT when the timer
   is neither paused nor running (never started, killed). */
int YxTimerResume(int idx);
/* Stops timer idx for good and frees its stack; the locks its thread held
   are released. Its description stays, so YxTimerSet starts it again. A
   timer that kills itself does not return. Nothing happens for idx outside
   0..3 or a timer not running. */
void YxTimerKill(int idx);

/* 1 while the network thread is in service (after YxNetInit), else 0. */
int _is_yxnet_available(void);
/* Puts the network thread in service with t_func as its step function (run
   every 50 ticks under the NET lock). YxNetInit calls it; applications do
   not. */
void YxNetThreadAct(void (*t_func)(void));
/* Takes the network thread out of service and frees its stack; called by the
   network thread itself it does not return. */
void YxNetThreadDelete(void);
/* Body of the network thread: forever, one step of the TCP/IP stack under
   the NET lock, then YxThreadSleep(50). Not for applications to call. */
void YxProcTCPIP(void* arg);

/* Takes resource lock idx (YXOS_RESID_*), waiting while another thread
   holds it. The library takes MEM, NET and FIO itself; GDI is free for the
   application. Not recursive: a thread must not take a lock it holds.
   Before the kernel has started the call does nothing; so it does for an
   idx outside 0..YXOS_MAX_RESOURCES - 1. */
void _yx_os_res_lock(int idx);
/* Releases resource lock idx; the first waiting thread gets it and runs at
   once, whatever the priorities. Does nothing before the kernel started. */
void _yx_os_res_unlock(int idx);

/* Milliseconds since power-on (1000 a second, wrapping at 2^32). On the PC
   this is machine time: a headless run counts it without waiting, a window
   run keeps it with the wall clock. */
unsigned YxTickCountGet(void);
/* Puts the calling thread to sleep for ticks kernel ticks of 2 ms (so
   YxThreadSleep(50) is 100 ms); other threads run meanwhile. A count of 0 or
   less gives the processor away until the next tick. */
void YxThreadSleep(int ticks);
/* Stack bytes the firmware gives slot slot (0..7) when the kernel sets it
   up; below 256 means none. */
int YxPredefinedStackGet(int slot);

YX_END_C

#endif
