/* Firmware services and low-level primitives the kernel, the timers and the
   start-up support rely on. The library only calls them; each port (host,
   arm) supplies them. */
#ifndef YXFW_OS_H
#define YXFW_OS_H

#include "yxos.h"
#include "yxstdlib.h"

YX_BEGIN_C

/* IRQ masking; no nesting. */
void ARMDisableInterrupt(void);
void ARMEnableInterrupt(void);

/* Saves the running thread (a RUN thread becomes READY), resumes
   _yx_highest_thread as current (RUN, t_run_tick 0). Called with IRQ masked;
   returns when the caller is resumed. */
void YxTaskSW(void);

/* Set / clear YXOS_CONT_SCHED_LOCKED; IRQ unmasked after unlock. */
void _yx_os_sched_lock(void);
void _yx_os_sched_unlock(void);

/* Moves the live part of the running stack below new_end. */
void _os_stack_copy(int* old_end, int* new_end);

/* Non-zero while IRQ is masked. */
int _os_irq_masked(void);

/* The running thread's stack pointer (for the stack depth test). */
int* _os_current_sp(void);

/* One pass of the idle loop: lets the machine wait for the next interrupt. */
void _os_idle_wait(void);

/* Interrupt handlers of the two hardware timers. */
void _YXOSTickISR(void);
void _yx_timer0_int(void);

/* Timer thread bodies of the four program timers. */
void YxProcTmr2(void* arg);
void YxProcTmr3(void* arg);
void YxProcTmr4(void* arg);
void YxProcTmr5(void* arg);

/* Timer programming: cmd 0 stops every timer, cmd 1 programs timer
   val_timer (handler, rate val_tps * TMR01_FREQ / val_freq per second) and
   starts it, cmd 2 restarts timer val_timer's period. */
void swi_timer_operate(tag_timer_reg* rec);

unsigned swi_usb_sof_get(void);
void swi_usb_line_reset(void);

/* Start-up helpers shared by the ports: fill yx_mem_func and yx_str_func
   with the main heap and the string routines; the stack size of a slot
   (YxMain's is the port's own). */
void _os_fill_function_tables(void);
int _os_stack_size(int slot, int main_bytes);

/* Key bits for a polling count. */
int _VirtualKeyMap(int polling);

YX_END_C

#endif
