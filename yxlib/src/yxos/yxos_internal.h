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

/* Frees every resource a slot holds as it leaves service: each passes to its
   next live waiter (made READY) or becomes free. */
void _yx_os_res_release_all(YX_THREAD* t);

/* Entry of slot 0, the sound thread. */
void YxProcSound(void* arg);

YX_END_C

#endif
