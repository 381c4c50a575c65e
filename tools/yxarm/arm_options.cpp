// yxarm's command line. The options mean what they mean to the host
// runner, with its messages; the key script is read by the same reader.
#include "arm_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "run_options.h"
#include "run_status.h"

namespace {

void usage(FILE* f) {
    // The whole text is a printf format: a literal percent sign would have to be doubled, and the
    // one %lu takes kArmHeapMax, which must stay an unsigned long.
    std::fprintf(f,
                 "usage: yxarm PROGRAM.elf [options]\n"
                 "       yxarm --card FILE.smc [--boot 'yx:\\DIR\\NAME.fxe' | --install 'yx:\\DIR\\NAME.fpk'] [options]\n"
                 "Runs a console program built for the console's processor on the emulated ARM\n"
                 "board (qemu-system-arm -M versatilepb) with its screen, keys, sound and card.\n"
                 "Without a program the console's launcher runs: it lists the card's GXF and\n"
                 "FXE programs and FPK and YXT packages and starts or installs the one chosen.\n\n"
                 "  --card FILE.smc a card is in the slot: the virtual card image FILE.smc\n"
                 "  --boot PATH     the launcher starts the GXF or FXE file PATH of the card at once\n"
                 "  --install PATH  the launcher installs the package or patch PATH of the card\n"
                 "  --keys FILE     key script: lines '<tick> <KEY>[+<KEY>...]' or '<tick> -',\n"
                 "                  keys LEFT DOWN RIGHT UP F1 F2 F3 ENTER START SELECT;\n"
                 "                  '<tick> EJECT' and '<tick> INSERT' remove and insert the card\n"
                 "  --ticks N       stop after N kernel ticks (2 ms each) or when YxMain returns\n"
                 "  --realtime      run until YxMain returns at the console's speed\n"
                 "  --timeout S     stop a headless run after S seconds of wall-clock time\n"
                 "  --screenshot FILE.png  at the end, write the LCD as last flipped to FILE.png\n"
                 "  --frames DIR    write every flipped frame to DIR/frameNNNNNN.png\n"
                 "  --wav FILE      write everything the sound hardware played to FILE (WAV)\n"
                 "  --window        play in the emulator's window (the panel as mounted, 240 x 320)\n"
                 "                  with the keyboard and sound; arrows = pad, Enter = ENTER,\n"
                 "                  Space = START, Tab or Backspace = SELECT, F1 F2 F3 (or Q W E);\n"
                 "                  Esc ends the run\n"
                 "  --scale N       accepted for the host runner's sake; the emulator's window\n"
                 "                  has its own zoom (1 to 8)\n"
                 "  --uart PATH     connect the console's serial port to a tty or pty\n"
                 "  --uart-baud N   pace the serial port at N bits per second (10 bits a byte)\n"
                 "                  on the board's clock\n"
                 "  --heap BYTES    size of the console heap (default 4194304, at most %lu)\n"
                 "  --prio-rev      let ageing lift waiting threads above more urgent ones\n"
                 "  --speed console|max  console: about 31 million instructions a second, the\n"
                 "                  console's 40 MHz ARM920T (the default with --window and\n"
                 "                  --realtime); max: as fast as this PC allows. Both count the\n"
                 "                  same 32 ns per instruction, so both give the same results.\n"
                 "  --help          this text\n"
                 "Without --ticks the run ends when YxMain returns. At the end yxarm prints the\n"
                 "frames flipped and the instructions each frame took.\n\n"
                 "Exit status: 0 the run ended as asked; 1 the emulator could not run the\n"
                 "program; 2 a bad option, an unreadable key script or card image; 3 deadlock;\n"
                 "4 stack overflow in a slot; 5 --timeout reached; 6 the run ended as asked but\n"
                 "a screenshot, frame, sound file or the card image could not be written.\n",
                 kArmHeapMax);
}

bool readable_program(const char* path) {
    struct stat st;
    // The test for a regular file is needed because access() also grants reading on a directory.
    // st is looked at only after stat() has succeeded.
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || access(path, R_OK) != 0) {
        std::fprintf(stderr, "yxarm: cannot read program '%s'\n", path);
        return false;
    }
    return true;
}

// Walks the command line for yxarm_parse_options() and fills the ArmOptions it refers to. The
// caller initialises it by position, so argc, argv, i and o must keep their order, and fields
// added later belong after them with a default.
struct Parser {
    int argc;
    char** argv;
    // Index of the word being read, shared with the caller's loop. It starts at 1 to pass over the
    // program name.
    int i = 1;
    ArmOptions& o;

    // Steps i onto the value, and the caller's loop then steps past it: for "yxarm --ticks 500
    // a.elf" i goes from 1 to 2 here, then to 3. The next word is taken as it stands, even if it
    // begins with '-'. A null return means the message is already printed.
    const char* value(const char* name) {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "yxarm: %s needs a value\n", name);
            return nullptr;
        }
        return argv[++i];
    }

    // A count from `min` to `max`; `wants` describes it in the message.
    bool count(const char* name, unsigned long long min, unsigned long long max, const char* wants,
               unsigned long long& v) {
        const char* s = value(name);
        if (!s) return false;
        // The parser is given only the upper bound, so the lower one is tested here. "--timeout 0"
        // parses but fails 0 >= 1, giving "yxarm: --timeout wants seconds from 1 to 86400, not
        // '0'".
        if (yxhost_parse_uint(s, max, v) && v >= min) return true;
        std::fprintf(stderr, "yxarm: %s wants %s, not '%s'\n", name, wants, s);
        return false;
    }

    // Stores the path in `to` only once it has passed the usability test; on failure the option
    // keeps its former value.
    bool output(const char* name, const char* what, std::string& to) {
        const char* s = value(name);
        if (!s || !yxhost_output_usable("yxarm", what, s)) return false;
        to = s;
        return true;
    }

    // Returns 0 on success, else an exit status (-1 after --help).
    int option(const char* a) {
        // One scratch value for the numeric options. Each branch narrows it to its field's type
        // only after count() has checked the range, so the casts lose nothing.
        unsigned long long v = 0;
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            usage(stdout);
            // Differs from 0 so that the caller stops at once: words after --help are not read,
            // and no program is required.
            return -1;
        }
        if (!std::strcmp(a, "--realtime")) o.realtime = true;
        else if (!std::strcmp(a, "--window")) o.window = true;
        else if (!std::strcmp(a, "--prio-rev")) o.prio_rev = true;
        else if (!std::strcmp(a, "--ticks")) {
            if (!count(a, 0, 0xFFFFFFFFull, "a tick count", v)) return YXRUN_EXIT_USAGE;
            // Zero is a valid tick count, so a separate flag records that --ticks was given.
            o.have_ticks = true;
            o.ticks = (unsigned long)v;
        } else if (!std::strcmp(a, "--timeout")) {
            if (!count(a, 1, 86400, "seconds from 1 to 86400", v)) return YXRUN_EXIT_USAGE;
            o.timeout_s = (unsigned)v;
        } else if (!std::strcmp(a, "--heap")) {
            // The upper limit is written out in the message but comes from kArmHeapMax in the
            // test; change both together.
            if (!count(a, 65536, kArmHeapMax, "a byte count from 65536 to 67108864", v)) return YXRUN_EXIT_USAGE;
            o.heap = (unsigned long)v;
        } else if (!std::strcmp(a, "--scale")) {
            if (!count(a, 1, 8, "a factor from 1 to 8", v)) return YXRUN_EXIT_USAGE;
            o.scale = (int)v;
        } else if (!std::strcmp(a, "--uart-baud")) {
            if (!count(a, 300, 4000000, "bits per second from 300 to 4000000", v)) return YXRUN_EXIT_USAGE;
            o.uart_baud = (unsigned)v;
        } else if (!std::strcmp(a, "--keys")) {
            const char* s = value(a);
            std::string error;
            if (!s) return YXRUN_EXIT_USAGE;
            // The script is read during parsing, so a bad one ends the run before anything starts,
            // and the last event is at hand for the END rule in yxarm_parse_options().
            if (!yxhost_load_key_script(s, o.keys, error)) {
                std::fprintf(stderr, "yxarm: %s\n", error.c_str());
                return YXRUN_EXIT_USAGE;
            }
            o.have_keys = true;
        } else if (!std::strcmp(a, "--card")) {
            const char* s = value(a);
            if (!s) return YXRUN_EXIT_USAGE;
            o.card = s;
        } else if (!std::strcmp(a, "--boot") || !std::strcmp(a, "--install")) {
            // The two options share this branch and are told apart by their third character, 'b'
            // or 'i'. Another option added here would need a different test.
            const char* s = value(a);
            if (!s) return YXRUN_EXIT_USAGE;
            (a[2] == 'b' ? o.boot : o.install) = s;
        } else if (!std::strcmp(a, "--uart")) {
            const char* s = value(a);
            if (!s) return YXRUN_EXIT_USAGE;
            o.uart = s;
        } else if (!std::strcmp(a, "--speed")) {
            const char* s = value(a);
            if (!s) return YXRUN_EXIT_USAGE;
            // strcmp() returns nonzero for a difference, so this is true only when the word
            // matches neither name.
            if (std::strcmp(s, "console") && std::strcmp(s, "max")) {
                std::fprintf(stderr, "yxarm: --speed wants 'console' or 'max', not '%s'\n", s);
                return YXRUN_EXIT_USAGE;
            }
            // Records an explicit choice, which keeps the default derived from --window and
            // --realtime from replacing it, wherever those options stand on the line.
            speed_given = true;
            o.console_speed = !std::strcmp(s, "console");
        } else if (!std::strcmp(a, "--screenshot")) {
            if (!output(a, "screenshot", o.screenshot)) return YXRUN_EXIT_USAGE;
        } else if (!std::strcmp(a, "--wav")) {
            if (!output(a, "sound file", o.wav)) return YXRUN_EXIT_USAGE;
        } else if (!std::strcmp(a, "--frames")) {
            const char* s = value(a);
            if (!s) return YXRUN_EXIT_USAGE;
            // EEXIST is accepted so that a directory can be reused, but it is also reported for a
            // plain file of that name; the stat() below rules that out. mkdir() makes one level
            // only, so a missing parent is refused.
            if (mkdir(s, 0777) != 0 && errno != EEXIST) s = nullptr;
            struct stat st;
            if (!s || stat(s, &st) != 0 || !S_ISDIR(st.st_mode)) {
                // Prints argv[i] because s may be null by now; value() left i on the directory's
                // name.
                std::fprintf(stderr, "yxarm: cannot write frames into '%s'\n", argv[i]);
                return YXRUN_EXIT_USAGE;
            }
            o.frames = s;
        } else {
            std::fprintf(stderr, "yxarm: unknown option '%s' (try --help)\n", a);
            return YXRUN_EXIT_USAGE;
        }
        return 0;
    }

    // Stands after the four positional members, so the caller's initialiser list leaves it at
    // false.
    bool speed_given = false;
};

// Runs after the whole line is parsed, so the order of the options does not matter. Only the first
// clash found is reported. --realtime with --window is allowed, as is --timeout with --realtime.
int combinations(const ArmOptions& o) {
    const char* clash = nullptr;
    if (o.realtime && o.have_ticks) clash = "--ticks and --realtime exclude each other";
    else if (o.window && o.have_ticks) clash = "--window runs on the wall clock; it excludes --ticks";
    else if (o.window && o.timeout_s) clash = "--timeout is for headless runs; it excludes --window";
    if (!clash) return 0;
    std::fprintf(stderr, "yxarm: %s\n", clash);
    return YXRUN_EXIT_USAGE;
}

}  // namespace

// Tries YXARM_LAUNCHER, then two places relative to the running executable. The variable's path is
// returned untested and left to readable_program(); an empty variable counts as unset. Returns ""
// when nothing is found.
std::string yxarm_find_launcher(const char* argv0) {
    const char* env = std::getenv("YXARM_LAUNCHER");
    if (env && *env) return env;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink() writes no terminating NUL, so the string is built from the returned length. If
    // the link cannot be read, argv0 stands in.
    std::string dir = n > 0 ? std::string(self, (size_t)n) : std::string(argv0);
    // Keeps the final slash: "/opt/bin/yxarm" becomes "/opt/bin/". Without a slash rfind() gives
    // npos, npos + 1 wraps to 0 and dir is empty, so the search starts from the current directory.
    dir = dir.substr(0, dir.rfind('/') + 1);
    for (const char* rel : {"../lib/yx40-arm/yxlaunch.elf", "../../build-arm/bin/yxlaunch.elf"}) {
        std::string path = dir + rel;
        if (access(path.c_str(), R_OK) == 0) return path;
    }
    return "";
}

// Returns 0 when the run may start, -1 after --help and YXRUN_EXIT_USAGE on a refusal. Checks that
// involve several options wait until the loop has ended, because the words may come in any order.
int yxarm_parse_options(int argc, char** argv, ArmOptions& o) {
    Parser p{argc, argv, 1, o};
    for (; p.i < argc; ++p.i) {
        const char* a = argv[p.i];
        // The first word without a dash is the program. A second one falls through to option() and
        // is refused there as unknown.
        if (a[0] != '-' && o.program.empty()) {
            o.program = a;
            continue;
        }
        int rc = p.option(a);
        if (rc) return rc;
    }
    if (!o.boot.empty() && !o.install.empty()) {
        std::fprintf(stderr, "yxarm: --boot and --install exclude each other\n");
        return YXRUN_EXIT_USAGE;
    }
    // A card without a program means the launcher. With both given, the program runs and the card
    // is merely in the slot.
    if (o.program.empty() && !o.card.empty()) {
        o.program = yxarm_find_launcher(argv[0]);
        o.launcher = true;
        if (o.program.empty()) {
            std::fprintf(stderr, "yxarm: the console's launcher yxlaunch.elf is not found (set YXARM_LAUNCHER)\n");
            return YXRUN_EXIT_USAGE;
        }
    }
    if (o.program.empty()) {
        std::fprintf(stderr, "yxarm: no program given (usage: yxarm PROGRAM.elf [options]; try --help)\n");
        return YXRUN_EXIT_USAGE;
    }
    // Has to follow the launcher choice above, which sets the flag. "a.elf --card c.smc --boot P"
    // is refused here, since a named program leaves launcher unset.
    if (!o.launcher && (!o.boot.empty() || !o.install.empty())) {
        std::fprintf(stderr, "yxarm: --boot and --install are for the launcher: give a card and no program\n");
        return YXRUN_EXIT_USAGE;
    }
    // Covers a named program as well as the launcher, including one taken from YXARM_LAUNCHER.
    if (!readable_program(o.program.c_str())) return YXRUN_EXIT_USAGE;
    if (!p.speed_given) o.console_speed = o.window || o.realtime;
    // A recorded script's END stops the run at that tick, as --ticks would.
    if (!o.have_ticks && !o.realtime && !o.window && !o.keys.empty() && o.keys.back().kind == KeyScriptEvent::End) {
        // An END at tick 1500 acts like "--ticks 1500". An explicit --ticks takes precedence, and
        // only the script's last event is looked at.
        o.have_ticks = true;
        o.ticks = o.keys.back().tick;
    }
    return combinations(o);
}
