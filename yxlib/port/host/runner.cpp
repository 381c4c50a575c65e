// The host runner: parses the command line, boots the virtual console with
// the application's YxMain, feeds the key script tick by tick and runs the
// machine on the deterministic or the real-time clock.
#include "runner.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host_card_fw.h"
#include "host_expect.h"
#include "host_gfx.h"
#include "host_sound.h"
#include "host_uart.h"
#include "host_window.h"
#include "run_options.h"
#include "yxhost.h"
#include "yxsmc.h"
#include "yxstdlib.h"

namespace {

// Turns the command line into a configuration and a list of exit actions, boots the machine, runs
// it in a window or headless, and turns the way it ended into an exit status. During the run a
// tick hook applies the script lines that are due; keyboard input joins the same script, so both
// take one path and are recorded alike. Once the run is over the exit actions write the outputs,
// and only then are output failures and expectations checked, each of which can change a status of
// 0 only. Signal handlers cover what the machine cannot report itself: a run that will not stop, a
// stack that ran into its guard page and a card image that cannot be written.
struct RunnerConfig {
    unsigned timeout_s = 0;  // 0: no wall-clock limit
    bool realtime = false;
    bool have_ticks = false;
    uint32_t ticks = 0;
    bool prio_rev = false;
    size_t heap = 0;
    bool window = false;
    int scale = 1;
    std::vector<KeyScriptEvent> script;
    std::string record_path;           // --record: the session as a key script
    std::vector<uint32_t> shot_ticks;  // --screenshot-at, ascending
    std::string shot_path;             // --screenshot, also the stem of --screenshot-at
    bool wav = false;                  // --wav or --expect-wav: the run has one sound file
};

// Filled by parse_args before the boot. The script also grows during a window run, when
// yxhost_runner_keys_held inserts lines.
RunnerConfig s_cfg;
// Index of the first script line not yet applied. Lines before it are done, so new ones may only
// be inserted at or after it.
size_t s_next_event = 0;
size_t s_next_shot = 0;
// The inputs applied so far, stamped with the tick they took effect at; filled only with --record.
std::vector<KeyScriptEvent> s_recorded;
std::vector<void (*)(void)> s_exit_actions;

// The picture of the LCD at kernel tick `tick` for --screenshot-at: beside
// the --screenshot file as STEM-tickNNNNNNNN.png, else tickNNNNNNNN.png.
std::string tick_shot_name(uint32_t tick) {
    char name[32];
    std::snprintf(name, sizeof name, "tick%08u.png", (unsigned)tick);
    if (s_cfg.shot_path.empty()) return name;
    std::string stem = s_cfg.shot_path;
    const size_t dot = stem.find_last_of('.');
    // The dot is an extension only when no slash follows it: "out/shot.png" at tick 100 gives
    // "out/shot-tick00000100.png", while "a.b/shot" keeps its whole name and gives
    // "a.b/shot-tick00000100.png".
    if (dot != std::string::npos && stem.find('/', dot) == std::string::npos) stem.erase(dot);
    return stem + "-" + name;
}

void take_tick_shots(uint32_t tick) {
    // The list is sorted, so one index is enough to walk it. The index moves on before the picture
    // is written, so a failed picture is reported once and not tried again at the next tick.
    while (s_next_shot < s_cfg.shot_ticks.size() && s_cfg.shot_ticks[s_next_shot] <= tick) {
        const std::string path = tick_shot_name(s_cfg.shot_ticks[s_next_shot++]);
        if (yxhost_gfx_screenshot(path.c_str()) == 0) continue;
        std::fprintf(stderr, "yxrun: cannot write screenshot '%s': %s\n", path.c_str(), std::strerror(errno));
        yxhost_output_failed();
    }
}

// Applies the script lines due at kernel tick `tick`; called right before
// the tick is delivered. What is applied is what a recording holds, so a
// replay applies the same lines at the same ticks.
void on_tick(uint32_t tick, void*) {
    // Pictures come first, so they show the LCD as the tick begins, before this tick's input is
    // applied.
    take_tick_shots(tick);
    // Several lines may be due at one tick; they are applied in script order, so of two key lines
    // the later one holds.
    while (s_next_event < s_cfg.script.size() && s_cfg.script[s_next_event].tick <= tick) {
        const KeyScriptEvent& e = s_cfg.script[s_next_event++];
        switch (e.kind) {
        case KeyScriptEvent::Keys: yxhost_keys_set(e.keys); break;
        case KeyScriptEvent::Eject: yxhost_card_event(0); break;
        case KeyScriptEvent::Insert: yxhost_card_event(1); break;
        case KeyScriptEvent::End: continue;  // the run's length, not an input
        }
        // Records the tick delivered, not e.tick, so a line applied late is replayed when it
        // really took effect. END lines never get here, which leaves write_recording to add the
        // only one.
        if (!s_cfg.record_path.empty()) s_recorded.push_back(KeyScriptEvent{tick, e.kind, e.keys});
    }
}

// The tick a run stopped at, as a script's END: a run stopped by its tick
// count ends where a replay told to stop at that tick ends; a run whose
// YxMain returned ends before the next tick, which the replay reaches too.
uint32_t end_tick() { return yxhost_ticks() + (yxhost_main_returned() ? 1u : 0u); }

// At exit: the session as a key script that --keys replays.
void write_recording() {
    std::string text = "# Recorded by the runner: replay with --keys on the deterministic clock.\n";
    for (const KeyScriptEvent& e : s_recorded) text += yxhost_key_script_line(e) + "\n";
    text += yxhost_key_script_line(KeyScriptEvent{end_tick(), KeyScriptEvent::End, 0}) + "\n";
    FILE* f = std::fopen(s_cfg.record_path.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Saved at once, because the fclose below may overwrite errno.
    int err = errno;
    // The file is closed whether or not the write succeeded. Buffered text may fail to reach the
    // disk only at this point, so the close counts as part of the write; its error is kept only
    // when none came before it.
    if (f && std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) return;
    std::fprintf(stderr, "yxrun: cannot write key recording '%s': %s\n", s_cfg.record_path.c_str(),
                 std::strerror(err));
    yxhost_output_failed();
}

// The script's END, when it has one: a replay stops there.
bool script_end(uint32_t& tick) {
    // Only the last line is looked at: an END anywhere else does not set the length of the run.
    if (s_cfg.script.empty() || s_cfg.script.back().kind != KeyScriptEvent::End) return false;
    tick = s_cfg.script.back().tick;
    return true;
}

// "100,250,400": ascending tick numbers.
bool parse_tick_list(const char* s, std::vector<uint32_t>& out) {
    std::string text = s;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        unsigned long long v = 0;
        // Without a further comma the count passed to substr is larger than the text left, which
        // makes it take the rest. For "100,250" the pieces are "100" and then "250".
        if (!yxhost_parse_uint(text.substr(start, comma - start).c_str(), 0xFFFFFFFFull, v)) return false;
        out.push_back((uint32_t)v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // take_tick_shots and the check for tick 0 in parse_args rely on this order. A repeated
    // --screenshot-at adds to the same list, and sorting the whole list again keeps it ascending.
    std::sort(out.begin(), out.end());
    return true;
}

void usage(FILE* f) {
    // The two arguments at the end fill %s and %d in that order. The key help brings its own line
    // break and indentation, so its second line is aligned with this text.
    std::fprintf(f,
                 "usage: APP [options]\n"
                 "Runs the console application on a virtual YX40.\n\n"
                 "  --ticks N       deterministic clock: stop after N kernel ticks (2 ms each)\n"
                 "                  or when YxMain returns; exit status 0\n"
                 "  --realtime      wall clock: run until YxMain returns\n"
                 "  --timeout S     stop a headless run after S seconds of wall-clock time,\n"
                 "                  even when the application never calls the library\n"
                 "  --keys FILE     key script: lines '<tick> <KEY>[+<KEY>...]' or '<tick> -',\n"
                 "                  keys LEFT DOWN RIGHT UP F1 F2 F3 ENTER START SELECT;\n"
                 "                  '<tick> EJECT' and '<tick> INSERT' remove and insert the card;\n"
                 "                  a last '<tick> END' stops the run at that tick\n"
                 "  --heap BYTES    size of the console heap (default 4194304)\n"
                 "  --prio-rev      let ageing lift waiting threads above more urgent ones\n"
                 "  --card FILE.smc a card is in the slot: the virtual card image FILE.smc\n"
                 "  --wav FILE      write everything the sound hardware played to FILE (WAV)\n"
                 "  --uart PATH     connect the console's serial port to a tty or pty; a peer on\n"
                 "                  the other end runs on real time, so use --realtime with it\n"
                 "  --uart-baud N   pace the serial port at N bits per second (10 bits a byte,\n"
                 "                  on the wall clock), as a real line of that speed would\n"
                 "  --screenshot FILE.png  at the end, write the LCD as last flipped to FILE.png\n"
                 "  --screenshot-at TICK[,TICK...]  also write the LCD as it is when each of\n"
                 "                  these kernel ticks begins, as FILE-tickNNNNNNNN.png (beside\n"
                 "                  the --screenshot file) or tickNNNNNNNN.png\n"
                 "  --frames DIR    write every frame to DIR/tickNNNNNNNN-KK.png: at each flip and\n"
                 "                  at each palette change the LCD shows, named by the kernel\n"
                 "                  tick and the frame's number KK within that tick\n"
                 "  --expect-screen FILE.png  a replay test: the run must end on this screen, pixel\n"
                 "                  for pixel; else exit status 7, leaving FILE.actual.png and\n"
                 "                  FILE.diff.png (the differing pixels in red) beside it\n"
                 "  --expect-wav FILE.wav  the run's sound (as --wav writes it) must equal FILE.wav;\n"
                 "                  else exit status 7, leaving FILE.actual.wav beside it\n"
                 "                  (with YX_UPDATE_EXPECTED=1 both accept the run instead)\n"
                 "  --record FILE.keys  write what was pressed, tick by tick, as a key script\n"
                 "                  ending with the tick the run stopped at ('<tick> END');\n"
                 "                  --keys FILE.keys replays the session exactly\n"
                 "  --window        play in a 320 x 240 window, with sound, the deterministic\n"
                 "                  clock paced to the wall clock (F12 saves tickNNNNNNNN.png);\n"
                 "                  %s\n"
                 "  --scale N       window size: N times 320 x 240 (1 to 8, default 1)\n"
                 "  --help          this text\n"
                 "Without --ticks or --realtime the deterministic clock runs until YxMain returns.\n"
                 "Each slot may use %d times its console stack size of host stack.\n\n"
                 "Exit status: 0 the run ended as asked; 1 the start-up failed, the machine\n"
                 "halted or there is no display; 2 a bad option or an unreadable key script;\n"
                 "3 deadlock: every thread waits and none can wake another (the waits are\n"
                 "listed); 4 stack overflow in a slot; 5 --timeout reached; 6 the run ended\n"
                 "as asked but a screenshot, frame, sound file or the card image could not\n"
                 "be written; 7 the run ended, but not on the screen or sound it expects.\n",
                 yxhost_window_key_help(), yxhost_stack_scale());
}

// The run writes one sound file: --wav or the one --expect-wav compares.
bool one_sound_file() {
    // The assignment is meant: the first option to ask claims the sound file and gets true. Any
    // later --wav or --expect-wav, even the same one again, is refused.
    if (!s_cfg.wav) return s_cfg.wav = true;
    std::fprintf(stderr, "yxrun: --wav and --expect-wav exclude each other (the run writes one sound file)\n");
    return false;
}

// Returns 0 to go on, or an exit status.
int parse_args(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Takes the next argument and steps i past it, so the loop does not read the value as an
        // option. The value is taken as it stands, even when it begins with a dash.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "yxrun: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        unsigned long long v = 0;
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            usage(stdout);
            // Negative means that nothing is left to run; yxhost_runner_main turns it into exit
            // status 0.
            return -1;
        } else if (!std::strcmp(a, "--ticks")) {
            const char* s = value(a);
            if (!s) return 2;
            if (!yxhost_parse_uint(s, 0xFFFFFFFFull, v)) {
                std::fprintf(stderr, "yxrun: --ticks wants a tick count, not '%s'\n", s);
                return 2;
            }
            s_cfg.have_ticks = true;
            s_cfg.ticks = (uint32_t)v;
        } else if (!std::strcmp(a, "--realtime")) {
            s_cfg.realtime = true;
        } else if (!std::strcmp(a, "--timeout")) {
            const char* s = value(a);
            if (!s) return 2;
            if (!yxhost_parse_uint(s, 86400, v) || v < 1) {
                std::fprintf(stderr, "yxrun: --timeout wants seconds from 1 to 86400, not '%s'\n", s);
                return 2;
            }
            s_cfg.timeout_s = (unsigned)v;
        } else if (!std::strcmp(a, "--keys")) {
            const char* s = value(a);
            if (!s) return 2;
            std::string error;
            if (!yxhost_load_key_script(s, s_cfg.script, error)) {
                std::fprintf(stderr, "yxrun: %s\n", error.c_str());
                return 2;
            }
        } else if (!std::strcmp(a, "--heap")) {
            const char* s = value(a);
            if (!s) return 2;
            if (!yxhost_parse_uint(s, 1ull << 31, v) || v < 65536) {
                std::fprintf(stderr, "yxrun: --heap wants a byte count from 65536 up, not '%s'\n", s);
                return 2;
            }
            s_cfg.heap = (size_t)v;
        } else if (!std::strcmp(a, "--wav")) {
            const char* s = value(a);
            // The claim comes before the open, so a refused second sound option does not touch the
            // file. Closing is registered only once the file is open.
            if (!s || !one_sound_file() || !yxhost_sound_wav_open(s)) return 2;
            yxhost_runner_at_exit(yxhost_sound_wav_close);
        } else if (!std::strcmp(a, "--prio-rev")) {
            s_cfg.prio_rev = true;
        } else if (!std::strcmp(a, "--card")) {
            const char* s = value(a);
            if (!s) return 2;
            if (yxhost_card_use(s) != 0) {
                std::fprintf(stderr, "yxrun: cannot open card image '%s': %s\n", s, yxhost_card_refusal());
                return 2;
            }
        } else if (!std::strcmp(a, "--uart")) {
            const char* s = value(a);
            if (!s || !yxhost_uart_attach(s)) return 2;
            yxhost_runner_at_exit(yxhost_uart_detach);
        } else if (!std::strcmp(a, "--uart-baud")) {
            const char* s = value(a);
            if (!s) return 2;
            if (!yxhost_parse_uint(s, 4000000, v) || v < 300) {
                std::fprintf(stderr, "yxrun: --uart-baud wants bits per second from 300 to 4000000, not '%s'\n", s);
                return 2;
            }
            yxhost_uart_pace((int)v);
        } else if (!std::strcmp(a, "--screenshot")) {
            const char* s = value(a);
            // Checked while parsing, so that an unusable path ends the start-up instead of costing
            // a whole run.
            if (!s || !yxhost_output_usable("yxrun", "screenshot", s)) return 2;
            yxhost_gfx_screenshot_on_exit(s);
            yxhost_runner_at_exit(yxhost_gfx_screenshot_write);
            // tick_shot_name reads this during the run, so --screenshot may stand before or after
            // --screenshot-at.
            s_cfg.shot_path = s;
        } else if (!std::strcmp(a, "--screenshot-at")) {
            const char* s = value(a);
            if (!s) return 2;
            if (!parse_tick_list(s, s_cfg.shot_ticks)) {
                std::fprintf(stderr, "yxrun: --screenshot-at wants kernel ticks such as 100,250, not '%s'\n", s);
                return 2;
            }
        } else if (!std::strcmp(a, "--expect-screen")) {
            const char* s = value(a);
            if (!s || !yxhost_output_usable("yxrun", "expected screen", s)) return 2;
            yxhost_expect_screen(s);
        } else if (!std::strcmp(a, "--expect-wav")) {
            const char* s = value(a);
            if (!s || !one_sound_file()) return 2;
            if (!yxhost_output_usable("yxrun", "expected sound", s) || !yxhost_expect_wav(s)) return 2;
            // The close completes the sound file. It runs as an exit action and so comes before
            // yxhost_expect_check, which is called after all of them.
            yxhost_runner_at_exit(yxhost_sound_wav_close);
        } else if (!std::strcmp(a, "--record")) {
            const char* s = value(a);
            if (!s || !yxhost_output_usable("yxrun", "key recording", s)) return 2;
            s_cfg.record_path = s;
            yxhost_runner_at_exit(write_recording);
        } else if (!std::strcmp(a, "--window")) {
            s_cfg.window = true;
        } else if (!std::strcmp(a, "--scale")) {
            const char* s = value(a);
            if (!s) return 2;
            if (!yxhost_parse_uint(s, 8, v) || v < 1) {
                std::fprintf(stderr, "yxrun: --scale wants a factor from 1 to 8, not '%s'\n", s);
                return 2;
            }
            s_cfg.scale = (int)v;
        } else if (!std::strcmp(a, "--frames")) {
            const char* s = value(a);
            if (!s) return 2;
            if (yxhost_gfx_frames_to(s) != 0) {
                std::fprintf(stderr, "yxrun: cannot write frames into '%s'\n", s);
                return 2;
            }
            yxhost_runner_at_exit(yxhost_gfx_frames_done);
        } else {
            std::fprintf(stderr, "yxrun: unknown option '%s' (try --help)\n", a);
            return 2;
        }
    }
    // Conflicts are checked after the loop, so the order of the options on the command line does
    // not matter.
    if (s_cfg.realtime && s_cfg.have_ticks) {
        std::fprintf(stderr, "yxrun: --ticks and --realtime exclude each other\n");
        return 2;
    }
    if (s_cfg.window && s_cfg.have_ticks) {
        std::fprintf(stderr, "yxrun: --window runs until the window is closed; it excludes --ticks\n");
        return 2;
    }
    // The list is ascending, so the front is its smallest tick and one comparison covers them all.
    if (!s_cfg.shot_ticks.empty() && s_cfg.shot_ticks.front() == 0) {
        std::fprintf(stderr, "yxrun: --screenshot-at counts ticks from 1 (the LCD is blank before)\n");
        return 2;
    }
    if (s_cfg.window && s_cfg.timeout_s) {
        std::fprintf(stderr, "yxrun: --timeout is for headless runs; it excludes --window\n");
        return 2;
    }
    return 0;
}

// ---- Watchdogs: the wall-clock limit and the host stacks' guard pages -------

// Seconds a run gets to stop by itself once its time is up, before the
// runner ends the process (the application may never call the library).
const unsigned kStopGrace = 2;
// Counts the SIGALRM signals. The handler changes it, hence the volatile sig_atomic_t.
volatile sig_atomic_t s_alarms = 0;

void write_err(const char* text) {
    // Uses write and not stdio because signal handlers call this, and stdio could be interrupted
    // while it holds its own lock. A failed write is ignored, as there is nowhere left to report
    // it.
    ssize_t ignored = write(2, text, std::strlen(text));
    (void)ignored;
}

void on_alarm(int) {
    s_alarms = s_alarms + 1;
    // The first alarm only asks the machine to stop and sets a second one. With --timeout 10 the
    // request comes at 10 s, and a process still running at 12 s is ended below. When the run does
    // stop in between, yxhost_runner_main cancels the second alarm.
    if (s_alarms == 1) {
        yxhost_request_stop();
        alarm(kStopGrace);
        return;
    }
    write_err("yxrun: --timeout reached; the application does not stop, ended it\n");
    // Uses _exit because exit is not allowed in a signal handler. The exit actions are skipped, so
    // no recording is written and the sound file's header is not completed.
    _exit(YXRUN_EXIT_TIMEOUT);
}

void start_timeout(unsigned seconds) {
    // A handler set by sigaction without SA_RESETHAND stays installed, which the second alarm
    // needs.
    struct sigaction sa {};
    sa.sa_handler = on_alarm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    alarm(seconds);
}

// The handler found by watch_faults; on_segv puts it back for faults that are not a slot's stack
// overflow.
struct sigaction s_old_segv {};

// A fault in a guard page below a slot's host stack is that slot's stack
// overflow; any other fault goes to the handler that was there before.
void on_segv(int sig, siginfo_t* info, void*) {
    int slot = yxhost_guard_slot(info->si_addr);
    if (slot >= 0) {
        // Built by hand, since printf-style functions are not allowed in a signal handler. For
        // slot 3 the line ends in "slot 3"; the two bytes copied last are the newline and the
        // terminator that write_err needs to find the length.
        char line[64] = "yxrun: stack overflow in slot ";
        size_t len = std::strlen(line);
        line[len++] = (char)('0' + slot);
        std::memcpy(line + len, "\n", 2);
        write_err(line);
        _exit(YXRUN_EXIT_OVERFLOW);
    }
    sigaction(sig, &s_old_segv, nullptr);  // the fault repeats there
}

struct sigaction s_old_bus {};

// The card image is mapped: when the file cannot take a page the
// application wrote (a full disk under a sparse image), the write faults
// with SIGBUS. That is an output that could not be written.
void on_bus(int sig, siginfo_t* info, void*) {
    if (yxsmc_holds(info->si_addr)) {
        write_err("yxrun: cannot write the card image: its file cannot take the data (is the disk full?)\n");
        // Ends the process here, because returning would repeat the same write and fault again.
        _exit(YXRUN_EXIT_OUTPUT);
    }
    sigaction(sig, &s_old_bus, nullptr);  // the fault repeats there
}

void watch_faults() {
    // A handler cannot run on the stack that has just overflowed, so SA_ONSTACK sends it to this
    // one. It is static because the kernel keeps using the memory after this function has
    // returned.
    static char alt[64 * 1024];
    stack_t ss{};
    ss.ss_sp = alt;
    ss.ss_size = sizeof alt;
    sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = on_segv;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, &s_old_segv);
    // The flags and the empty mask set above serve SIGBUS as well; only the handler changes.
    sa.sa_sigaction = on_bus;
    sigaction(SIGBUS, &sa, &s_old_bus);
}

}  // namespace

// Actions run in the order they were registered, after the run and before the exit status is
// settled, so a failure they report still counts. parse_args registers one only when its option
// was accepted.
void yxhost_runner_at_exit(void (*fn)(void)) { s_exit_actions.push_back(fn); }

namespace {
// A run that ended as asked but not on what it expects (--expect-screen,
// --expect-wav) ends with YXRUN_EXIT_EXPECT.
int expected_status(int status) {
    // An earlier failure outranks a mismatch; the screen and the sound are then not compared at
    // all.
    if (status != 0) return status;
    return yxhost_expect_check() ? YXRUN_EXIT_EXPECT : 0;
}
}  // namespace

void yxhost_runner_keys_held(int keys) {
    // The current tick has already been delivered, so the change belongs to the next one. It goes
    // into the script rather than straight to the key pad, which lets on_tick apply and record it
    // like a line read from a file.
    const uint32_t tick = yxhost_ticks() + 1;
    // Changes within one tick: the last one is what the tick sees.
    if (s_next_event < s_cfg.script.size() && s_cfg.script.back().tick == tick &&
        s_cfg.script.back().kind == KeyScriptEvent::Keys) {
        // A key pressed and released during tick 99 leaves one line for tick 100, with the keys as
        // they were last. The first condition makes sure that this line is still waiting to be
        // applied.
        s_cfg.script.back().keys = keys;
        return;
    }
    // Skips the waiting lines up to and including this tick, which keeps the script ascending and
    // lets the keyboard win over a script line of the same tick. With lines waiting for 100, 100
    // and 150, a new one for 100 goes in just before 150.
    size_t at = s_next_event;
    while (at < s_cfg.script.size() && s_cfg.script[at].tick <= tick) ++at;
    s_cfg.script.insert(s_cfg.script.begin() + (long)at, KeyScriptEvent{tick, KeyScriptEvent::Keys, keys});
}

int yxhost_runner_main(int argc, char** argv) {
    int rc = parse_args(argc, argv);
    if (rc < 0) return 0;
    if (rc > 0) return rc;

    yxhost_config cfg{};
    cfg.heap_bytes = s_cfg.heap;
    // The window runs the deterministic clock too (paced to the wall
    // clock), so a recorded session replays headless exactly.
    cfg.realtime = s_cfg.realtime ? 1 : 0;
    cfg.prio_rev = s_cfg.prio_rev ? 1 : 0;
    // Reset before the hook is installed, since on_tick works from these.
    s_next_event = 0;
    s_next_shot = 0;
    s_recorded.clear();
    yxhost_set_tick_hook(on_tick, nullptr);
    if (yxhost_boot(&cfg) != 0) return 1;
    on_tick(0, nullptr);  // lines for tick 0 hold from the start
    watch_faults();

    if (s_cfg.window) {
        // The window returns a finished verdict, so yxhost_run_verdict is not called again here. A
        // script's END does not stop a window run, because script_end is asked only on the
        // headless path below.
        int status = yxhost_window_run(s_cfg.scale);
        std::fflush(stdout);
        for (void (*fn)(void) : s_exit_actions) fn();
        return expected_status(yxhost_runner_status(status));
    }
    // Started after the boot, so the limit covers the run and not the start-up.
    if (s_cfg.timeout_s) start_timeout(s_cfg.timeout_s);
    uint32_t end = 0;
    // END sets the length only when neither --ticks nor --realtime was given. A script ending in
    // "500 END" runs for 500 ticks, but with --ticks 200 it stops at 200.
    if (!s_cfg.have_ticks && !s_cfg.realtime && script_end(end)) {
        s_cfg.have_ticks = true;
        s_cfg.ticks = end;
    }
    int result = s_cfg.have_ticks ? yxhost_run_ticks(s_cfg.ticks) : yxhost_run_until_exit();
    // Cancels the limit or the grace alarm still pending; otherwise on_alarm could end the process
    // while the exit actions write their files.
    alarm(0);
    // Brings out the application's buffered output before the verdict's message goes to stderr.
    std::fflush(stdout);
    // Taken before the exit actions, so the reason the run ended is printed ahead of any complaint
    // about an output.
    const int verdict = yxhost_run_verdict(result);
    for (void (*fn)(void) : s_exit_actions) fn();
    // The output failures are counted here, after the exit actions that may add to them. A missing
    // output gives its own status, and expected_status then passes it on without comparing
    // anything.
    return expected_status(yxhost_runner_status(verdict));
}

int yxhost_runner_status(int verdict) {
    // A run that ended badly keeps its own status, even when outputs failed as well.
    if (verdict != 0 || yxhost_output_failures() == 0) return verdict;
    std::fprintf(stderr, "yxrun: the run ended, but not every output was written\n");
    return YXRUN_EXIT_OUTPUT;
}

// Prints the reason for a bad end and returns its status. The window calls this after each slice,
// so an ordinary end of a slice must fall to the default and give 0, which means go on.
int yxhost_run_verdict(int result) {
    switch (result) {
    case YXHOST_RUN_HALTED:
        std::fprintf(stderr, "yxrun: the machine halted: every thread waits and no interrupt can wake it\n");
        return YXRUN_EXIT_FAILED;
    case YXHOST_RUN_DEADLOCK: {
        char waits[1024];
        yxhost_deadlock_describe(waits, sizeof waits);
        std::fprintf(stderr, "yxrun: deadlock: every thread waits and none can wake another\n%s", waits);
        return YXRUN_EXIT_DEADLOCK;
    }
    case YXHOST_RUN_STACK_OVERFLOW: {
        int slot = yxhost_overflow_slot();
        // The bound is the console stack size times the scale, so dividing gives the size back:
        // with a scale of 8 and a 4096-byte stack, 32768 bytes are allowed.
        std::fprintf(stderr,
                     "yxrun: stack overflow in slot %d: %ld bytes of host stack in use, %ld allowed "
                     "(%d x its %ld-byte stack)\n",
                     slot, yxhost_overflow_bytes(), yxhost_stack_bound(slot), yxhost_stack_scale(),
                     yxhost_stack_bound(slot) / yxhost_stack_scale());
        return YXRUN_EXIT_OVERFLOW;
    }
    case YXHOST_RUN_STOPPED:
        // Reached when the machine obeyed the first alarm's request. The seconds printed are those
        // asked for, without the grace time; on_alarm uses the same status when the machine does
        // not obey.
        std::fprintf(stderr, "yxrun: --timeout reached after %u seconds\n", s_cfg.timeout_s);
        return YXRUN_EXIT_TIMEOUT;
    default:
        return 0;
    }
}
