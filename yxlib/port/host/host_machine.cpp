// The virtual YX40: execution contexts for the eight kernel slots, the task
// switch, interrupt masking, the interrupt controller with its two clocks,
// and boot/run/pause for the host side.
#include "host_machine.h"

#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <ucontext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fw_deadlock.h"
#include "host_gfx.h"
#include "host_sound.h"
#include "yxfw_os.h"
#include "yxhost.h"
#include "yxmem.h"
#include "yxos/yxos_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#define YXHOST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YXHOST_ASAN 1
#endif
#endif
#ifdef YXHOST_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// ---------------------------------------------------------------------------
// Fibers: a ucontext plus the bounds of the host stack it runs on.

struct Fiber {
    ucontext_t uc;
    void* stack = nullptr;  // host stack; null for the host side itself
    size_t size = 0;
};

const size_t kHostStack = 1u << 20;  // host stack of each slot's context
const size_t kGuardBytes = 4096;     // inaccessible page below each host stack

// Host stack a slot may use per byte of its console stack (see yxhost.h).
#ifdef YXHOST_ASAN
const long kStackScale = YXHOST_STACK_SCALE_ASAN;
#else
const long kStackScale = YXHOST_STACK_SCALE;
#endif

struct SlotCtx {
    Fiber fiber;
    void* mapping = nullptr;  // guard page and host stack
    bool live = false;       // fiber holds a saved context to resume
    bool masked = false;     // IRQ mask of the thread while it is switched out
    int* emul_sp = nullptr;  // the thread's stack pointer in its kernel stack block
    int isr_depth = 0;       // interrupt handlers it was in when switched out
};

SlotCtx s_slot[YXOS_MAX_THREADS];
Fiber s_host;   // the runner's or test's own context
Fiber s_pause;  // where a paused machine continues
#ifdef YXHOST_ASAN
const void* s_host_bottom = nullptr;
size_t s_host_size = 0;
void* s_fake_stack = nullptr;
#endif

void fiber_enter_finish() {
#ifdef YXHOST_ASAN
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(s_fake_stack, &bottom, &size);
    if (!s_host_bottom) {
        s_host_bottom = bottom;
        s_host_size = size;
    }
#endif
}

void fiber_switch(Fiber* from, Fiber* to) {
#ifdef YXHOST_ASAN
    void* fake = nullptr;
    const void* bottom = to->stack ? to->stack : s_host_bottom;
    size_t size = to->stack ? to->size : s_host_size;
    __sanitizer_start_switch_fiber(&fake, bottom, size);
    swapcontext(&from->uc, &to->uc);
    s_fake_stack = fake;
    fiber_enter_finish();
#else
    swapcontext(&from->uc, &to->uc);
#endif
}

// ---------------------------------------------------------------------------
// Machine state.

bool s_booted = false;
bool s_started = false;     // first switch into the machine done
bool s_in_machine = false;  // a slot's context is executing
bool s_main_returned = false;
bool s_halted = false;
bool s_masked = true;
bool s_realtime = false;
bool s_deadlock = false;
int s_overflow_slot = -1;
long s_overflow_used = 0;
volatile sig_atomic_t s_stop_requested = 0;
unsigned s_output_failures = 0;  // outputs of the run that could not be written
int s_isr_depth = 0;  // interrupt handlers running on the current host stack

uint64_t s_now_ns = 0;  // deterministic machine time
uint64_t s_wall_base = 0;
uint32_t s_ticks = 0;
uint64_t s_stop_ticks = UINT64_MAX;
uint64_t s_stop_ns = UINT64_MAX;

void* s_heap = nullptr;
size_t s_heap_size = 0;

const uint64_t kCallCostNs = 1000;  // machine time of one firmware call

struct Event {
    yxhost_isr isr = nullptr;
    void* ctx = nullptr;
    bool armed = false;
    uint64_t due = 0;
    uint64_t period = 0;
};
const int kMaxEvents = 16;
Event s_events[kMaxEvents];
int s_event_count = 0;

void (*s_boot_hooks[16])(void);
int s_boot_hook_count = 0;

uint64_t wall_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

// On the real-time clock s_now_ns follows the wall clock: it is read again
// every few interrupt points (reading the clock at each firmware call cost
// more than the calls themselves) and whenever the machine idles.
const unsigned kClockReadEvery = 16;
unsigned s_calls_since_read = 0;

void read_wall_clock() {
    s_now_ns = wall_ns() - s_wall_base;
    s_calls_since_read = 0;
}

uint64_t now_ns() { return s_now_ns; }

int slot_index(const YX_THREAD* t) { return (int)(t - _yx_thread_list); }

// ---------------------------------------------------------------------------
// Interrupt controller.

Event* earliest_due(uint64_t now) {
    Event* best = nullptr;
    for (int i = 0; i < s_event_count; ++i) {
        Event* e = &s_events[i];
        if (!e->armed || e->due > now) continue;
        if (!best || e->due < best->due) best = e;
    }
    return best;
}

uint64_t next_due() {
    uint64_t due = UINT64_MAX;
    for (int i = 0; i < s_event_count; ++i)
        if (s_events[i].armed && s_events[i].due < due) due = s_events[i].due;
    return due;
}

void deliver_due() {
    while (!s_masked) {
        Event* e = earliest_due(now_ns());
        if (!e) return;
        if (e->period)
            e->due += e->period;
        else
            e->armed = false;
        s_masked = true;
        ++s_isr_depth;
        e->isr(e->ctx);
        --s_isr_depth;
        s_masked = false;  // back in the interrupted code, which had IRQ enabled
    }
}

bool run_over() {
    return s_main_returned || s_halted || s_deadlock || s_overflow_slot >= 0 || s_stop_requested ||
           s_ticks >= s_stop_ticks || now_ns() >= s_stop_ns;
}

// Host stack the running slot uses below its context's top, at this point.
long host_stack_used(int index) {
    const Fiber& f = s_slot[index].fiber;
    if (!f.stack) return 0;
    const char* top = (const char*)f.stack + f.size;
    return (long)(top - (const char*)__builtin_frame_address(0));
}

// The bound of each slot's stack, checked at every firmware call and task
// switch made by the thread itself (interrupt handlers run on the
// interrupted thread's host stack here, on an interrupt stack on the
// console, so they are not counted). An overflow ends the run.
void check_stack() {
    if (!s_in_machine || s_isr_depth || !_yx_cur_thread || s_overflow_slot >= 0) return;
    int index = slot_index(_yx_cur_thread);
    long used = host_stack_used(index);
    if (used > (long)_yx_cur_thread->stk_size * kStackScale) {
        s_overflow_slot = index;
        s_overflow_used = used;
    }
}

// Freezes the machine where it stands and returns to the host side; the
// next run continues from here.
void pause_if_over() {
    if (!s_in_machine || !run_over()) return;
    if (_yx_cur_thread) {
        const Fiber& cur = s_slot[slot_index(_yx_cur_thread)].fiber;
        s_pause.stack = cur.stack;
        s_pause.size = cur.size;
    }
    s_in_machine = false;
    fiber_switch(&s_pause, &s_host);
    s_in_machine = true;
}

// ---------------------------------------------------------------------------
// Contexts of the slots.

const int kFrameWords = 16;
const int kFreshPsr = 0x53;
const int kSavedTag = 0x5AFE5AFE;

bool fresh_frame(const int* sp) {
    if (!sp || sp[0] != kFreshPsr) return false;
    for (int i = 1; i < kFrameWords - 1; ++i)
        if (sp[i] != 0) return false;
    return true;
}

// Pushes a register frame for a thread that leaves the processor, as the
// console's task switch does, so stack_ptr moves and a fresh frame built
// later by the kernel is told apart from a saved one.
void save_frame(YX_THREAD* t, SlotCtx* c) {
    int* base = t->init_stack_ptr;
    if (!base || t->t_state == YXOS_STAT_NO_OPER || !c->emul_sp ||
        c->emul_sp - kFrameWords < base) {
        c->live = false;  // never resumed without a fresh frame
        return;
    }
    int* sp = c->emul_sp - kFrameWords;
    std::memset(sp, 0, kFrameWords * sizeof(int));
    sp[0] = 0x13 | (c->masked ? 0x80 : 0);
    sp[1] = kSavedTag;
    sp[kFrameWords - 1] = (int)(long)t->entry_point;
    t->stack_ptr = sp;
    c->live = true;
}

void slot_exit(int index);

void slot_trampoline(int index) {
    fiber_enter_finish();
    s_in_machine = true;
    s_masked = false;  // a fresh frame starts with IRQ enabled
    s_isr_depth = 0;
    YX_THREAD* t = &_yx_thread_list[index];
    s_slot[index].emul_sp = t->stack_ptr ? t->stack_ptr + kFrameWords : nullptr;
    pause_if_over();
    t->entry_point(nullptr);
    slot_exit(index);
}

Fiber* fresh_fiber(int index) {
    SlotCtx* c = &s_slot[index];
    if (!c->fiber.stack) {
        // A runaway recursion that makes no firmware call is stopped by the
        // inaccessible page below the stack (the runner names the slot).
        void* m = mmap(nullptr, kGuardBytes + kHostStack, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (m == MAP_FAILED || mprotect(m, kGuardBytes, PROT_NONE) != 0) {
            std::fprintf(stderr, "yxhost: no memory for a thread context\n");
            std::abort();
        }
        c->mapping = m;
        c->fiber.stack = (char*)m + kGuardBytes;
        c->fiber.size = kHostStack;
    }
    getcontext(&c->fiber.uc);
    c->fiber.uc.uc_stack.ss_sp = c->fiber.stack;
    c->fiber.uc.uc_stack.ss_size = c->fiber.size;
    c->fiber.uc.uc_link = nullptr;
    makecontext(&c->fiber.uc, (void (*)())slot_trampoline, 1, index);
    c->live = true;
    return &c->fiber;
}

// The fiber that continues thread t: a new one when the kernel gave the
// slot a fresh frame, else its saved one.
Fiber* fiber_for(YX_THREAD* t) {
    int index = slot_index(t);
    if (fresh_frame(t->stack_ptr)) return fresh_fiber(index);
    if (!s_slot[index].live) {
        std::fprintf(stderr, "yxhost: slot %d resumed without a saved context\n", index);
        std::abort();
    }
    return &s_slot[index].fiber;
}

void after_resume(int index) {
    SlotCtx* c = &s_slot[index];
    YX_THREAD* t = &_yx_thread_list[index];
    s_masked = c->masked;
    s_isr_depth = c->isr_depth;
    c->emul_sp = t->stack_ptr + kFrameWords;
    pause_if_over();
}

void slot_exit(int index) {
    if (index == H_THREAD_YXMAIN) {
        s_main_returned = true;
        for (;;) pause_if_over();
    }
    // Any other entry that returns leaves service like a killed thread.
    ARMDisableInterrupt();
    YX_THREAD* t = &_yx_thread_list[index];
    t->t_state = YXOS_STAT_NO_OPER;
    _yx_os_res_release_all(t);
    _yx_os_schedule();
    YxTaskSW();
    for (;;) pause_if_over();
}

// ---------------------------------------------------------------------------
// Start-up.

bool init_heap(size_t bytes) {
    if (bytes == 0) bytes = YXHOST_DEFAULT_HEAP;
    if (s_heap_size != bytes) {
        std::free(s_heap);
        s_heap = std::malloc(bytes);
        s_heap_size = s_heap ? bytes : 0;
    }
    if (!s_heap) return false;
    GM_HEAP_DEF def{s_heap, (char*)s_heap + bytes};
    gm_heap_init(&def);
    return true;
}

void reset_machine(const yxhost_config* cfg) {
    for (SlotCtx& c : s_slot) {
        c.live = false;
        c.masked = false;
        c.emul_sp = nullptr;
    }
    s_booted = s_started = s_in_machine = s_main_returned = s_halted = s_deadlock = false;
    s_overflow_slot = -1;
    s_overflow_used = 0;
    s_stop_requested = 0;
    s_isr_depth = 0;
    s_masked = true;
    s_realtime = cfg->realtime != 0;
    s_now_ns = 0;
    s_wall_base = wall_ns();
    s_ticks = 0;
    s_stop_ticks = UINT64_MAX;
    s_stop_ns = UINT64_MAX;
    s_event_count = 0;
    yxhost_os_reset();
}

// The first switch: the start-up's last step.
void start_kernel() {
    _yx_os_status |= YXOS_CONT_STARTED;
    _yx_os_status &= ~YXOS_CONT_SCHED_LOCKED;
    YX_THREAD* next = _yx_highest_thread;
    _yx_cur_thread = next;
    next->t_state = YXOS_STAT_RUN;
    next->t_run_tick = 0;
    s_started = true;
    fiber_switch(&s_host, fiber_for(next));
}

int run() {
    if (!s_booted) return YXHOST_RUN_HALTED;
    if (s_realtime) read_wall_clock();
    if (!run_over()) {
        if (!s_started)
            start_kernel();
        else
            fiber_switch(&s_host, &s_pause);
    }
    s_in_machine = false;
    if (s_main_returned) return YXHOST_RUN_MAIN_RETURNED;
    if (s_overflow_slot >= 0) return YXHOST_RUN_STACK_OVERFLOW;
    if (s_deadlock) return YXHOST_RUN_DEADLOCK;
    if (s_halted) return YXHOST_RUN_HALTED;
    if (s_stop_requested) return YXHOST_RUN_STOPPED;
    return YXHOST_RUN_TICKS;
}

}  // namespace

// ---------------------------------------------------------------------------
// Services of the machine for the firmware port (host_machine.h).

int yxhost_machine_realtime(void) { return s_realtime ? 1 : 0; }

void yxhost_machine_idle(void) {
    // The idle thread runs: if no thread can ever run again, the machine
    // would idle for ever (ticks keep coming, but nothing they do wakes a
    // thread that waits for a resource or is paused).
    if (yxfw_kernel_deadlocked()) {
        s_deadlock = true;
        pause_if_over();
        return;
    }
    if (s_realtime) {
        read_wall_clock();
        uint64_t due = next_due();
        uint64_t now = now_ns();
        if (due != UINT64_MAX && due > now) {
            uint64_t wait = due - now;
            if (wait > 5000000) wait = 5000000;
            timespec ts{(time_t)(wait / 1000000000ull), (long)(wait % 1000000000ull)};
            nanosleep(&ts, nullptr);
        }
        read_wall_clock();
    } else {
        uint64_t due = next_due();
        if (due == UINT64_MAX && s_stop_ns == UINT64_MAX) {
            s_halted = true;  // nothing can ever wake the machine
        } else {
            // Straight to the next interrupt, also past the end of a slice
            // of machine time: where a run is cut into slices (the window)
            // must not change when the machine wakes.
            if (due == UINT64_MAX) due = s_stop_ns;
            if (due > s_now_ns) s_now_ns = due;
        }
    }
    yxhost_irq_point();
}

void yxhost_count_tick(void) { ++s_ticks; }

int* yxhost_current_sp(void) {
    if (!_yx_cur_thread) return nullptr;
    return s_slot[slot_index(_yx_cur_thread)].emul_sp;
}

void yxhost_set_current_sp(int* sp) {
    if (_yx_cur_thread) s_slot[slot_index(_yx_cur_thread)].emul_sp = sp;
}

// ---------------------------------------------------------------------------
// Firmware primitives of the processor.

void ARMDisableInterrupt(void) { s_masked = true; }

void ARMEnableInterrupt(void) {
    s_masked = false;
    yxhost_irq_point();
}

void YxTaskSW(void) {
    check_stack();
    YX_THREAD* prev = _yx_cur_thread;
    YX_THREAD* next = _yx_highest_thread;
    if (!next || !s_in_machine) return;  // nothing to switch outside a run
    if (prev && prev->t_state == YXOS_STAT_RUN) prev->t_state = YXOS_STAT_READY;
    next->t_state = YXOS_STAT_RUN;
    next->t_run_tick = 0;
    if (prev == next) return;
    _yx_cur_thread = next;

    int from = slot_index(prev);
    SlotCtx* c = &s_slot[from];
    c->masked = s_masked;
    c->isr_depth = s_isr_depth;
    save_frame(prev, c);
    fiber_switch(&c->fiber, fiber_for(next));
    after_resume(from);
}

// ---------------------------------------------------------------------------
// Host side (yxhost.h).

int yxhost_boot(const yxhost_config* cfg) {
    yxhost_config def{};
    if (!cfg) cfg = &def;
    reset_machine(cfg);
    if (!init_heap(cfg->heap_bytes)) {
        std::fprintf(stderr, "yxhost: no memory for the heap\n");
        return -1;
    }
    _os_fill_function_tables();
    if (YxKernelInitialize() != YXOS_ERR_OK) {
        std::fprintf(stderr, "yxhost: the heap is too small for the thread stacks\n");
        return -1;
    }
    _yx_sdk_init();
    yxhost_gfx_reset();
    yxhost_sound_reset();
    for (int i = 0; i < s_boot_hook_count; ++i) s_boot_hooks[i]();
    if (cfg->prio_rev) _yx_os_status |= YXOS_CONT_PRIO_REV;
    s_masked = false;
    s_booted = true;
    return 0;
}

void yxhost_add_boot_hook(void (*fn)(void)) {
    for (int i = 0; i < s_boot_hook_count; ++i)
        if (s_boot_hooks[i] == fn) return;
    if (s_boot_hook_count < (int)(sizeof s_boot_hooks / sizeof s_boot_hooks[0]))
        s_boot_hooks[s_boot_hook_count++] = fn;
}

int yxhost_run_ticks(uint32_t n) {
    s_stop_ticks = (uint64_t)s_ticks + n;
    s_stop_ns = UINT64_MAX;
    return run();
}

int yxhost_run_until_exit(void) {
    s_stop_ticks = UINT64_MAX;
    s_stop_ns = UINT64_MAX;
    return run();
}

int yxhost_run_until_ns(uint64_t t_ns) {
    s_stop_ticks = UINT64_MAX;
    s_stop_ns = t_ns;
    return run();
}

void yxhost_shutdown(void) {
    s_booted = false;
    s_started = false;
    for (SlotCtx& c : s_slot) c.live = false;
}

int yxhost_main_returned(void) { return s_main_returned; }

void yxhost_request_stop(void) { s_stop_requested = 1; }

void yxhost_output_failed(void) { s_output_failures++; }
unsigned yxhost_output_failures(void) { return s_output_failures; }

int yxhost_overflow_slot(void) { return s_overflow_slot; }

void yxhost_deadlock_describe(char* buf, size_t size) { yxfw_deadlock_describe(buf, size); }
long yxhost_overflow_bytes(void) { return s_overflow_used; }
long yxhost_stack_bound(int slot) {
    if (slot < 0 || slot >= YXOS_MAX_THREADS) return 0;
    return (long)_yx_thread_list[slot].stk_size * kStackScale;
}

int yxhost_stack_scale(void) { return (int)kStackScale; }

int yxhost_guard_slot(const void* addr) {
    for (int i = 0; i < YXOS_MAX_THREADS; ++i) {
        const char* g = (const char*)s_slot[i].mapping;
        if (g && (const char*)addr >= g && (const char*)addr < g + kGuardBytes) return i;
    }
    return -1;
}

int* yxhost_kernel_sp(void) {
    if (!_yx_cur_thread || !_yx_cur_thread->init_stack_ptr || !s_in_machine) return yxhost_current_sp();
    long used = host_stack_used(slot_index(_yx_cur_thread));
    long console = (used + kStackScale - 1) / kStackScale;
    console = (console + 3) & ~3L;
    char* end = (char*)_yx_cur_thread->init_stack_ptr + _yx_cur_thread->stk_size;
    return (int*)(end - console);
}
uint32_t yxhost_ticks(void) { return s_ticks; }
uint64_t yxhost_now_ns(void) { return now_ns(); }
int yxhost_irq_masked(void) { return s_masked; }

int yxhost_event_add(yxhost_isr isr, void* ctx) {
    if (s_event_count >= kMaxEvents) return -1;
    Event* e = &s_events[s_event_count];
    *e = Event{};
    e->isr = isr;
    e->ctx = ctx;
    return s_event_count++;
}

void yxhost_event_arm(int id, uint64_t due_ns, uint64_t period_ns) {
    if (id < 0 || id >= s_event_count) return;
    s_events[id].armed = true;
    s_events[id].due = due_ns;
    s_events[id].period = period_ns;
}

void yxhost_event_cancel(int id) {
    if (id >= 0 && id < s_event_count) s_events[id].armed = false;
}

void yxhost_irq_point(void) {
    check_stack();
    if (!s_realtime)
        s_now_ns += kCallCostNs;
    else if (++s_calls_since_read >= kClockReadEvery)
        read_wall_clock();
    deliver_due();
    pause_if_over();
}
