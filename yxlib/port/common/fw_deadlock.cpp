// Deadlock of the kernel's threads: when no thread can ever run again, and
// the description of who waits for whom that the runners print.
#include "fw_deadlock.h"

#include <cstdio>
#include <cstring>

#include "yxos/yxos_internal.h"

namespace {

const char* const kResource[YXOS_MAX_RESOURCES] = {"MEM", "NET", "FIO", "GDI"};

YX_THREAD* slot(int i) { return &_yx_thread_list[i]; }

// A state in which a thread waits for something no interrupt brings: a
// resource (only another thread releases it) or a resume (only another
// thread calls it).
bool stuck(const YX_THREAD* t) {
    return t->t_state == YXOS_STAT_PEND || t->t_state == YXOS_STAT_PAUSED;
}

void slot_name(int i, char* out, size_t n) {
    static const char* const names[] = {"sound", "idle", "YxMain", "network"};
    if (i < H_THREAD_TMR0)
        std::snprintf(out, n, "slot %d (%s)", i, names[i]);
    else
        std::snprintf(out, n, "slot %d (timer %d)", i, i - H_THREAD_TMR0);
}

void append(char* buf, size_t size, const char* line) {
    size_t len = std::strlen(buf);
    if (len + 1 < size) std::snprintf(buf + len, size - len, "%s", line);
}

}  // namespace

int yxfw_kernel_deadlocked(void) {
    if (!(_yx_os_status & YXOS_CONT_STARTED)) return 0;
    int waiting = 0;
    for (int i = H_THREAD_YXMAIN; i < YXOS_MAX_THREADS; ++i) {
        const YX_THREAD* t = slot(i);
        if (t->t_state == YXOS_STAT_NO_OPER) continue;
        if (!stuck(t)) return 0;
        ++waiting;
    }
    // The sound thread only mixes; it could free a waiter only by
    // releasing a resource it holds.
    const YX_THREAD* sound = slot(H_THREAD_SOUND);
    if (sound->t_state != YXOS_STAT_NO_OPER && _yx_os_holds_resource(sound)) return 0;
    return waiting > 0;
}

void yxfw_deadlock_describe(char* buf, size_t size) {
    if (!size) return;
    buf[0] = 0;
    for (int i = 0; i < YXOS_MAX_THREADS; ++i) {
        const YX_THREAD* t = slot(i);
        if (!stuck(t)) continue;
        char who[32], holder[40] = "nobody", line[160];
        slot_name(i, who, sizeof who);
        int r = _yx_os_pend_resource(t);
        if (r >= 0 && _yx_t_lock_thread[r])
            slot_name((int)(_yx_t_lock_thread[r] - _yx_thread_list), holder, sizeof holder);
        if (t->t_state == YXOS_STAT_PEND && r >= 0)
            std::snprintf(line, sizeof line, "  %s waits for %s, held by %s\n", who, kResource[r], holder);
        else if (t->t_state == YXOS_STAT_PEND)
            std::snprintf(line, sizeof line, "  %s waits, in no resource's queue\n", who);
        else if (r >= 0)
            std::snprintf(line, sizeof line, "  %s is paused while waiting for %s, held by %s\n", who,
                          kResource[r], holder);
        else
            std::snprintf(line, sizeof line, "  %s is paused and no thread can resume it\n", who);
        append(buf, size, line);
    }
}
