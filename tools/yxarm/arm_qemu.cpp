// The emulated board: versatilepb with 256 MiB (the upper half holds the
// card image), the program's console output (UART 0) on our standard
// output, the console's serial port on UART 1, semihosting for the run's
// files, and the instruction-count clock that makes every run the same.
#include "arm_qemu.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_status.h"

namespace {

const int kConsoleFd = 63;
const unsigned kStopGrace = 3;  // seconds: the board's clock counts whole ones

// Commas separate qemu's sub-options; a comma in a value is doubled.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == ',') out += ',';
    }
    return out;
}

// The emulator writes the program's output through a descriptor of its own
// (opened again from /dev/fd, so with an offset of its own) in append mode.
// When our output is a file opened without O_APPEND (a shell's `> log`),
// our own lines would be written at our offset, over the program's; in
// append mode too, every writer adds at the end, in the order written.
void append_when_file(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && !(flags & O_APPEND)) fcntl(fd, F_SETFL, flags | O_APPEND);
}

volatile pid_t s_child = 0;
volatile sig_atomic_t s_passed_on = 0;  // the signal passed on, 0 while none

void pass_on(int sig) {
    s_passed_on = sig;
    if (s_child > 0) kill(s_child, sig);
}

}  // namespace

std::vector<std::string> yxarm_qemu_command(const ArmOptions& o, const std::string& options) {
    std::vector<std::string> c = {"qemu-system-arm", "-M", "versatilepb", "-m", "256M", "-monitor", "none"};
    // 2^5 ns an instruction, about 31 million a second: the console's
    // 40 MHz ARM920T with its caches. Console speed holds the emulation to
    // the wall clock; max speed skips idle time and never waits.
    c.insert(c.end(), {"-icount", o.console_speed ? "shift=5,align=on,sleep=on" : "shift=5,sleep=off"});
    c.insert(c.end(), {"-display", o.window ? "sdl" : "none"});
    c.insert(c.end(), {"-audiodev", o.window ? "sdl,id=snd" : "none,id=snd", "-global", "pl041.audiodev=snd"});
    // UART 0 is our standard output, handed to the emulator as a descriptor
    // of its own (a terminal keeps its settings); the emulator's own
    // messages go to standard error. UART 1 is the console's serial port.
    c.insert(c.end(), {"-chardev", "file,id=con,path=/dev/fd/" + std::to_string(kConsoleFd) + ",append=on",
                       "-serial", "chardev:con"});
    c.insert(c.end(), {"-serial", o.uart.empty() ? "null" : o.uart});
    c.insert(c.end(), {"-semihosting-config", "enable=on,target=native,arg=" + escaped(options)});
    c.insert(c.end(), {"-kernel", o.program});
    return c;
}

int yxarm_qemu_run(const std::vector<std::string>& command, unsigned timeout_s) {
    std::vector<char*> argv;
    for (const std::string& s : command) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    append_when_file(1);
    append_when_file(2);
    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "yxarm: cannot start %s: %s\n", argv[0], std::strerror(errno));
        return -1;
    }
    if (pid == 0) {
        dup2(1, kConsoleFd);
        dup2(2, 1);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "yxarm: cannot start %s: %s (install qemu-system-arm)\n", argv[0],
                     std::strerror(errno));
        _exit(127);
    }
    // Ctrl-C reaches the emulator too, and a request to end (SIGTERM,
    // SIGHUP) is passed on to it: the runner waits for it to end and
    // cleans up after it.
    s_child = pid;
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, pass_on);
    std::signal(SIGHUP, pass_on);
    // The program ends itself at the time-out (its exit actions run); one
    // that no longer takes interrupts is ended a little later.
    const time_t deadline = timeout_s ? time(nullptr) + (time_t)(timeout_s + kStopGrace) : 0;
    int status = 0;
    for (;;) {
        pid_t got = waitpid(pid, &status, timeout_s ? WNOHANG : 0);
        if (got == pid) break;
        if (got < 0 && errno != EINTR) return -1;
        if (deadline && time(nullptr) >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::fprintf(stderr, "yxarm: --timeout reached; the program does not stop, ended it\n");
            return YXRUN_EXIT_TIMEOUT;
        }
        if (got == 0) usleep(20000);
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    if (s_passed_on) {
        std::fprintf(stderr, "yxarm: stopped by signal %d\n", (int)s_passed_on);
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
    std::fprintf(stderr, "yxarm: the emulator ended by signal %d\n", WTERMSIG(status));
    return -1;
}
