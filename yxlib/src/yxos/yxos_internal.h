/* Kernel internals shared by the kernel modules, the sound thread, the
   network thread and the firmware port. */
#ifndef YXOS_INTERNAL_H
#define YXOS_INTERNAL_H

#include "yxos.h"

YX_BEGIN_C

extern YX_THREAD _yx_thread_list[YXOS_MAX_THREADS];
extern YX_THREAD* _yx_cur_thread;
extern YX_THREAD* _yx_highest_thread;
extern YX_THREAD* _yx_ret_from_rt;
extern int _yx_t_count;
extern int _yx_os_status;
extern YX_THREAD* _yx_t_lock_thread[YXOS_MAX_RESOURCES];
extern YX_THREAD* _yx_pend_list[YXOS_MAX_RESOURCES * PEND_BUF_COUNT];

/* Read and write index of each resource's waiting ring. */
typedef struct tagYXOS_PEND_IDX {
    int rd;
    int wr;
} YXOS_PEND_IDX;
extern YXOS_PEND_IDX _yx_pend_rw_idx[YXOS_MAX_RESOURCES];

extern PROGTIMER gProgTimer[YXC_MAXPROGTIMER];
extern void (*net_tk_yield)(void);

/* Result of _yx_os_opt_assign besides 1 (done) and 0 (stack too shallow). */
#define YXOS_OPT_NOMEM (-1)

int _yx_thread_create(YX_THREAD_FUNC func, int priority, int stk_size);
void _yx_os_schedule(void);
void _yx_os_tick_sched(void);
int _yx_os_opt_assign(YX_THREAD* t_thread, int priority, int stk_size);
int* _os_init_thread_stack(YX_THREAD_FUNC func, int* top);
void _os_idle_thread(void* arg);
void _os_exit(void);

/* Called as a slot leaves service or gets a fresh start: takes its entries
   out of every waiting queue and frees every resource it holds, each passing
   to its next waiter (made READY) or becoming free. */
void _yx_os_res_release_all(YX_THREAD* t);

/* The resource whose queue slot t waits in, or -1. */
int _yx_os_pend_resource(const YX_THREAD* t);

/* 1 when slot t holds a resource (taken free or handed over). */
int _yx_os_holds_resource(const YX_THREAD* t);

/* Resumes a paused slot that waits in a resource queue: it waits on (PEND)
   while the resource is held, or takes it at once (READY) when it was freed
   meanwhile. Returns 0, changing nothing, when t waits in no queue. */
int _yx_os_pend_resume(YX_THREAD* t);

/* Entry of slot 0, the sound thread. */
void YxProcSound(void* arg);

YX_END_C

#endif
