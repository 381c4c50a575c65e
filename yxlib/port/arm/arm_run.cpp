// The run yxarm set up: options, key events, tick limit, figures and the
// end of the run.
#include "arm_run.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "arm_board.h"
#include "arm_launch.h"
#include "arm_lcd.h"
#include "arm_semihost.h"
#include "arm_sound.h"
#include "arm_port.h"
#include "yxfw_os.h"

namespace {

YxArmRun s_run;
uint32_t s_ticks = 0;
uint32_t s_start_s = 0;  // the real-time clock at the start
unsigned s_output_failures = 0;

// ---- Options: a first line "yxarm-options 1", then lines "NAME VALUE" -----

const char kOptionsMagic[] = "yxarm-options 1\n";

[[noreturn]] void bad_options(const char* why) {
    yxarm_error("yxarm: %s\n", why);
    yxarm_exit(YXRUN_EXIT_USAGE);
}

void copy_path(char* dst, size_t size, const char* value) {
    if (strlen(value) >= size) bad_options("a path in the options is too long");
    strcpy(dst, value);
}

void take_option(const char* name, const char* value) {
    char* end = nullptr;
    unsigned long n = strtoul(value, &end, 10);
    bool number = *value && !*end;
    if (!strcmp(name, "heap") && number) s_run.heap = n;
    else if (!strcmp(name, "ticks") && number) {
        s_run.have_ticks = true;
        s_run.ticks = (uint32_t)n;
    } else if (!strcmp(name, "window") && number) s_run.window = n != 0;
    else if (!strcmp(name, "uart-baud") && number) s_run.uart_baud = (unsigned)n;
    else if (!strcmp(name, "timeout") && number) s_run.timeout_s = (unsigned)n;
    else if (!strcmp(name, "prio-rev") && number) s_run.prio_rev = n != 0;
    else if (!strcmp(name, "spin-idle") && number) s_run.spin_idle = n != 0;
    else if (!strcmp(name, "card")) copy_path(s_run.card, sizeof s_run.card, value);
    else if (!strcmp(name, "keys")) copy_path(s_run.keys, sizeof s_run.keys, value);
    else if (!strcmp(name, "screenshot")) copy_path(s_run.shot, sizeof s_run.shot, value);
    else if (!strcmp(name, "frames")) copy_path(s_run.frames, sizeof s_run.frames, value);
    else if (!strcmp(name, "wav")) copy_path(s_run.wav, sizeof s_run.wav, value);
    else if (!strcmp(name, "stats")) copy_path(s_run.stats, sizeof s_run.stats, value);
    else if (!strcmp(name, "boot")) copy_path(s_run.boot, sizeof s_run.boot, value);
    else if (!strcmp(name, "install")) copy_path(s_run.install, sizeof s_run.install, value);
    else bad_options("an option yxarm wrote is not known to this program (a newer yxarm?)");
}

void parse_options(char* text) {
    for (char* line = strtok(text, "\n"); line; line = strtok(nullptr, "\n")) {
        char* space = strchr(line, ' ');
        if (!space) bad_options("the options file is damaged");
        *space = '\0';
        take_option(line, space + 1);
    }
}

// ---- Key events -------------------------------------------------------------

// One event as yxarm writes it: tick, kind (0 keys, 1 eject, 2 insert), keys.
struct KeyEvent {
    uint32_t tick, kind, keys;
};
const int kEventBlock = 64;
KeyEvent s_events[kEventBlock];
int s_event_count = 0, s_event_next = 0;
int s_keys_file = -1;

bool next_event(KeyEvent* e) {
    if (s_event_next == s_event_count) {
        size_t got = yxarm_sh_read(s_keys_file, s_events, sizeof s_events);
        s_event_count = (int)(got / sizeof(KeyEvent));
        s_event_next = 0;
        if (s_event_count == 0) return false;
    }
    *e = s_events[s_event_next];
    return true;
}

void apply_events(uint32_t tick) {
    KeyEvent e;
    while (s_keys_file >= 0 && next_event(&e) && e.tick <= tick) {
        ++s_event_next;
        if (e.kind == 0) yxarm_keys_from_script((int)e.keys);
        else yxarm_card_event(e.kind == 2);
    }
}

// ---- Figures: busy microseconds between flips -------------------------------

const int kStatBlock = 1024;
const uint32_t kStatsEnd = 0xFFFFFFFFu;
uint32_t s_stat[kStatBlock];
int s_stat_count = 0;
int s_stats_file = -1;
uint32_t s_last_flip_us = 0, s_last_flip_idle = 0;

void stats_flush() {
    if (s_stat_count && !yxarm_sh_write(s_stats_file, s_stat, sizeof s_stat[0] * (size_t)s_stat_count))
        yxarm_output_failed();
    s_stat_count = 0;
}

}  // namespace

const YxArmRun& yxarm_run(void) { return s_run; }

void yxarm_run_load(void) {
    s_start_s = yxarm_rtc_seconds();
    static char path[512], text[8192];
    if (!yxarm_sh_command_line(path, sizeof path) || !path[0]) return;
    int f = yxarm_sh_open(path, YXARM_SH_READ);
    if (f < 0) return;  // a command line that names no options file: no run options
    size_t n = yxarm_sh_read(f, text, sizeof text - 1);
    yxarm_sh_close(f);
    text[n] = '\0';
    // Without options the command line names the program itself.
    const size_t magic = sizeof kOptionsMagic - 1;
    if (strncmp(text, kOptionsMagic, magic) != 0) return;
    parse_options(text + magic);
    if (s_run.keys[0] && (s_keys_file = yxarm_sh_open(s_run.keys, YXARM_SH_READ)) < 0)
        bad_options("cannot read the key events yxarm wrote");
    if (s_run.stats[0] && (s_stats_file = yxarm_sh_open(s_run.stats, YXARM_SH_WRITE)) < 0)
        bad_options("cannot write the figures file yxarm named");
}

// Lines for tick 0 hold from the start; the start-up applies them.
void yxarm_run_before_tick(void) { apply_events(++s_ticks); }

void yxarm_run_start(void) { apply_events(0); }

// --timeout is wall-clock time: the board's real-time clock follows the
// host's, in whole seconds, so the run ends once more than the time-out's
// seconds have passed on it (at least the time-out's wall-clock time), with
// the time-out status and its exit actions.
void yxarm_run_after_tick(void) {
    if (s_run.have_ticks && s_ticks >= s_run.ticks) yxarm_run_end(0);
    if (s_run.timeout_s && yxarm_rtc_seconds() - s_start_s > s_run.timeout_s) {
        yxarm_error("yxarm: --timeout reached after %u seconds\n", s_run.timeout_s);
        yxarm_run_end(YXRUN_EXIT_TIMEOUT);
    }
}

uint32_t yxarm_run_ticks(void) { return s_ticks; }

void yxarm_run_flipped(void) {
    uint32_t now = yxarm_clock_us(), idle = yxarm_idle_us();
    // The first entry is the time from the start-up to the first flip.
    if (s_stats_file >= 0) {
        s_stat[s_stat_count++] = (now - s_last_flip_us) - (idle - s_last_flip_idle);
        if (s_stat_count == kStatBlock) stats_flush();
    }
    s_last_flip_us = now;
    s_last_flip_idle = idle;
}

void yxarm_output_failed(void) { ++s_output_failures; }

void yxarm_run_end(int status) {
    fflush(stdout);
    yxarm_lcd_at_exit();
    yxarm_sound_at_exit();
    if (s_stats_file >= 0) {
        // The end: a marker, then the machine time of the whole run.
        s_stat[s_stat_count++] = kStatsEnd;
        if (s_stat_count == kStatBlock) stats_flush();
        s_stat[s_stat_count++] = yxarm_clock_us();
        stats_flush();
        yxarm_sh_close(s_stats_file);
    }
    if (status == 0 && s_output_failures) {
        yxarm_error("yxarm: the run ended, but not every output was written\n");
        status = YXRUN_EXIT_OUTPUT;
    }
    if (yxarm_back_to_launcher()) status = YXRUN_EXIT_LAUNCHER;
    yxarm_exit(status);
}

void yxarm_error(const char* format, ...) {
    char text[400];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    yxarm_semihost_write(text);
}
