/* The host port: a virtual YX40 on a PC.
 *
 * Every kernel slot runs on a real execution context of its own; interrupts
 * are real state of the port and are delivered by a virtual hardware
 * controller at interrupt points (each call into the firmware, and the idle
 * wait). Two clocks drive it:
 *   - deterministic: machine time advances by one microsecond per firmware
 *     call and jumps to the next due interrupt when every thread is idle, so
 *     the same program always sees the same ticks;
 *   - real time: machine time is the wall clock, the idle wait sleeps.
 * The host side (the runner's main, or a test) boots the machine and then
 * runs it for a number of kernel ticks; between runs the machine is paused
 * and its state may be inspected or changed.
 */
#ifndef YXHOST_H
#define YXHOST_H

#include <stddef.h>
#include <stdint.h>

#include "yxtypes.h"

YX_BEGIN_C

typedef struct yxhost_config {
    size_t heap_bytes;  /* main heap handed to gm_heap_init; 0 = default 4 MiB */
    int realtime;       /* 1 = wall clock, 0 = deterministic */
    int prio_rev;       /* 1 = start with YXOS_CONT_PRIO_REV set */
} yxhost_config;

#define YXHOST_DEFAULT_HEAP (4u * 1024u * 1024u)

/* Boots the machine: heap and function tables, YxKernelInitialize,
   _yx_sdk_init, kernel started. Nothing runs until yxhost_run_*.
   Returns 0, or -1 when the start-up failed (message on stderr). */
int yxhost_boot(const yxhost_config* cfg);

/* Result of a run. */
#define YXHOST_RUN_TICKS 0         /* the requested ticks have passed */
#define YXHOST_RUN_MAIN_RETURNED 1 /* YxMain returned */
#define YXHOST_RUN_HALTED 2        /* every thread idle and no interrupt armed */
#define YXHOST_RUN_DEADLOCK 3      /* every thread waits for a resource or is paused */
#define YXHOST_RUN_STACK_OVERFLOW 4 /* a slot used more stack than it has */
#define YXHOST_RUN_STOPPED 5       /* yxhost_request_stop() was called */

/* Stack bound. Each slot runs on a host stack of its own; at every firmware
   call and task switch it may have used at most YXHOST_STACK_SCALE times its
   console stack size (stk_size) there, or the run ends with
   YXHOST_RUN_STACK_OVERFLOW. The factor stands for the host's 64-bit frames
   (twice the words of the console's); sanitizer builds, whose frames carry
   red zones, get YXHOST_STACK_SCALE_ASAN. A runaway recursion that makes no
   firmware call ends at an inaccessible page below the host stack, which
   the runner reports the same way. The kernel's depth test
   (YxThreadOptSet) sees the host depth divided by the same factor, so a
   stack it accepts is one the thread does not overflow. */
#define YXHOST_STACK_SCALE 2
#define YXHOST_STACK_SCALE_ASAN 8

/* Runs until n more kernel ticks have been delivered, or YxMain returned.
   A run ends right after its last tick's scheduling decision: a thread that
   the tick chose has the processor but has not yet acted. */
int yxhost_run_ticks(uint32_t n);
/* Runs until YxMain returns. */
int yxhost_run_until_exit(void);
/* Runs until the machine time reaches t_ns (or YxMain returned). */
int yxhost_run_until_ns(uint64_t t_ns);

/* Forgets a booted machine (its contexts are abandoned, host memory kept
   for the next boot). */
void yxhost_shutdown(void);

/* Port modules register a reset that every boot runs after the start-up
   steps (palettes, sound buffers, card state ...). Registering the same
   function twice has no further effect. */
void yxhost_add_boot_hook(void (*fn)(void));

int yxhost_main_returned(void);

/* Ends the current run at the next interrupt point (YXHOST_RUN_STOPPED);
   safe to call from a signal handler. */
void yxhost_request_stop(void);

/* Outputs of a run (screenshot, frames, sound file, card image): a port
   module that cannot write one says why on stderr and calls
   yxhost_output_failed, so that the runner does not report a run whose
   files are missing as a success. yxhost_output_failures counts the calls
   since the process started (boots do not reset it). */
void yxhost_output_failed(void);
unsigned yxhost_output_failures(void);

/* After YXHOST_RUN_STACK_OVERFLOW: the slot, the host stack bytes it had in
   use, and the bound (YXHOST_STACK_SCALE x stk_size) of a slot. */
int yxhost_overflow_slot(void);
long yxhost_overflow_bytes(void);
long yxhost_stack_bound(int slot);
/* The factor of this build: YXHOST_STACK_SCALE or YXHOST_STACK_SCALE_ASAN. */
int yxhost_stack_scale(void);

/* The slot whose guard page holds addr, or -1 (for a SIGSEGV handler). */
int yxhost_guard_slot(const void* addr);

/* After YXHOST_RUN_DEADLOCK: writes which slot waits for which resource and
   who holds it, one line per slot, into buf (always NUL-terminated). */
void yxhost_deadlock_describe(char* buf, size_t size);
uint32_t yxhost_ticks(void);        /* kernel ticks delivered since boot */
uint64_t yxhost_now_ns(void);       /* machine time since boot */
int yxhost_irq_masked(void);

/* Interrupt sources of the virtual hardware. An event fires its handler at
   an interrupt point once machine time has reached its due time, with IRQ
   masked, on the interrupted thread; periodic events re-arm themselves. */
typedef void (*yxhost_isr)(void* ctx);
int yxhost_event_add(yxhost_isr isr, void* ctx); /* returns an id, -1 when full */
void yxhost_event_arm(int id, uint64_t due_ns, uint64_t period_ns);
void yxhost_event_cancel(int id);

/* An interrupt point: advances deterministic time by the cost of one
   firmware call, delivers due interrupts when IRQ is unmasked, and pauses
   the machine when its run has reached its end. Every firmware service of
   the port calls it. */
void yxhost_irq_point(void);

/* Called on the host side right before kernel tick n (1, 2, ...) is
   delivered: scripts set keys and card events here. */
void yxhost_set_tick_hook(void (*fn)(uint32_t tick, void* ctx), void* ctx);

/* Card events of a key script (EJECT / INSERT lines): the card module
   registers the handler; inserted is 1 for INSERT, 0 for EJECT. */
void yxhost_set_card_event_handler(void (*fn)(int inserted));
void yxhost_card_event(int inserted);

/* Key pad state read by _VirtualKeyMap. */
void yxhost_keys_set(int bits);
int yxhost_keys_get(void);

/* USB frame counter: a PC has no USB host, it moves only when told. */
void yxhost_usb_sof_advance(unsigned n);
unsigned yxhost_usb_resets(void);

/* Start-up stack sizes that YxPredefinedStackGet reports. */
int yxhost_stack_size(int slot);

YX_END_C

#endif
