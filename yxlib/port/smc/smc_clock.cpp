// The clock of the storage stack in the PC tools: the PC's local time, so
// files and directories the tools write carry the moment they were written.
#include <time.h>

#include "yxsmc.h"

namespace {

yxsmc_clock_fn s_clock = nullptr;

}  // namespace

void yxsmc_set_clock(yxsmc_clock_fn fn) { s_clock = fn; }

int yxsmc_local_time(unsigned char* p_time) {
    if (s_clock) return s_clock(p_time);
    struct tm t;
    const time_t now = time(nullptr);
    if (localtime_r(&now, &t) == nullptr) {
        for (int i = 0; i < 8; i++) p_time[i] = 0;
        return 1;
    }
    const unsigned year = (unsigned)t.tm_year + 1900;
    p_time[0] = 0;  // FAT entries keep no finer time than two seconds
    p_time[1] = (unsigned char)(t.tm_sec > 59 ? 59 : t.tm_sec);
    p_time[2] = (unsigned char)t.tm_min;
    p_time[3] = (unsigned char)t.tm_hour;
    p_time[4] = (unsigned char)t.tm_mday;
    p_time[5] = (unsigned char)(t.tm_mon + 1);
    p_time[6] = (unsigned char)year;
    p_time[7] = (unsigned char)(year >> 8);
    return 1;
}
