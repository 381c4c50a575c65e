// yxarm: runs a console program on the console's processor. It checks the
// options as the host runner does, takes the card image's lock, writes the
// run's options and key events for the program into a scratch folder,
// starts the emulated board and finishes the outputs the program left.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include "arm_options.h"
#include "arm_outputs.h"
#include "arm_qemu.h"
#include "run_status.h"
#include "yxlock.h"

namespace {

// The scratch folder of a run and its files.
struct RunDir {
    std::string dir;
    std::string file(const char* name) const { return dir + "/" + name; }
    // YXARM_KEEP_SCRATCH=1 leaves the folder for a look at what the
    // program wrote (its name goes to stderr).
    ~RunDir() {
        if (dir.empty()) return;
        const char* keep = std::getenv("YXARM_KEEP_SCRATCH");
        if (keep && *keep == '1') {
            std::fprintf(stderr, "yxarm: scratch files kept in %s\n", dir.c_str());
            return;
        }
        for (const char* f : {"run.opt", "keys.bin", "shot.raw", "frames.raw", "sound.raw", "stats.bin"})
            unlink(file(f).c_str());
        rmdir(dir.c_str());
    }
};

bool make_run_dir(RunDir& d) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/yxarm.XXXXXX";
    if (!mkdtemp(templ.data())) {
        std::fprintf(stderr, "yxarm: cannot make a scratch folder in %s: %s\n", tmp ? tmp : "/tmp",
                     std::strerror(errno));
        return false;
    }
    d.dir = templ;
    return true;
}

std::string absolute(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    return out;
}

bool write_file(const std::string& path, const void* data, size_t n) {
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(data, 1, n, f) == n;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "yxarm: cannot write '%s': %s\n", path.c_str(), std::strerror(errno));
    return ok;
}

// The key events as the program reads them: tick, kind (0 keys, 1 eject,
// 2 insert), keys; three 32-bit words each.
bool write_keys(const ArmOptions& o, const std::string& path) {
    std::string bytes;
    for (const KeyScriptEvent& e : o.keys) {
        if (e.kind == KeyScriptEvent::End) continue;  // the run's length (arm_options), not an input
        uint32_t w[3] = {e.tick, e.kind == KeyScriptEvent::Keys ? 0u : e.kind == KeyScriptEvent::Eject ? 1u : 2u,
                         (uint32_t)e.keys};
        bytes.append((const char*)w, sizeof w);
    }
    return write_file(path, bytes.data(), bytes.size());
}

bool write_options(const ArmOptions& o, const RunDir& d, const std::string& card) {
    std::string t = "yxarm-options 1\n";
    bool one_line = true;  // a value holding a line break would read as another option
    auto line = [&](const char* name, const std::string& value) {
        one_line = one_line && value.find('\n') == std::string::npos;
        t += std::string(name) + " " + value + "\n";
    };
    line("heap", std::to_string(o.heap));
    if (o.have_ticks) line("ticks", std::to_string(o.ticks));
    if (o.timeout_s) line("timeout", std::to_string(o.timeout_s));
    if (o.window) line("window", "1");
    if (o.prio_rev) line("prio-rev", "1");
    if (!o.console_speed) line("spin-idle", "1");
    if (o.uart_baud) line("uart-baud", std::to_string(o.uart_baud));
    if (!card.empty()) line("card", card);
    if (!o.boot.empty()) line("boot", o.boot);
    if (!o.install.empty()) line("install", o.install);
    if (o.have_keys) line("keys", d.file("keys.bin"));
    if (!o.screenshot.empty()) line("screenshot", d.file("shot.raw"));
    if (!o.frames.empty()) line("frames", d.file("frames.raw"));
    if (!o.wav.empty()) line("wav", d.file("sound.raw"));
    line("stats", d.file("stats.bin"));
    if (!one_line) {
        std::fprintf(stderr, "yxarm: a path with a line break cannot be handed to the board\n");
        return false;
    }
    return write_file(d.file("run.opt"), t.data(), t.size()) && (!o.have_keys || write_keys(o, d.file("keys.bin")));
}

// The card image is locked for the run as the host runner locks it; the
// emulator opens the file itself and writes through to it.
int lock_card(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    char why[YXLOCK_WHY_SIZE] = "";
    if (fd >= 0 && yxlock_file(fd, 1, path.c_str(), why, sizeof why) == 0) return fd;
    if (!why[0]) std::snprintf(why, sizeof why, "%s", std::strerror(errno));
    std::fprintf(stderr, "yxarm: cannot open card image '%s': %s\n", path.c_str(), why);
    if (fd >= 0) close(fd);
    return -1;
}

// The serial line is locked as the host runner locks it (flock and the
// UUCP lock file); the emulator opens the device itself. The UUCP file is
// removed under the name it was taken with: a link that points elsewhere
// by the end of the run names another line.
struct LineLock {
    int fd = -1;
    std::string device;    // the path the emulator is given
    char uucp[4096] = "";
    ~LineLock() {
        if (fd < 0) return;
        close(fd);
        yxlock_uucp_release(uucp);
    }
};

bool lock_line(const std::string& path, LineLock& lock) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "yxarm: cannot open serial port '%s': %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::string device = absolute(path);
    char why[YXLOCK_WHY_SIZE];
    if (yxlock_line_as(fd, device.c_str(), lock.uucp, sizeof lock.uucp, why, sizeof why) != 0) {
        std::fprintf(stderr, "yxarm: serial port '%s': %s\n", path.c_str(), why);
        close(fd);
        return false;
    }
    lock.fd = fd;
    lock.device = device;
    return true;
}

int finish_outputs(const ArmOptions& o, const RunDir& d, int status, double wall_s) {
    bool ok = true;
    // A run that failed may have ended before its screenshot record was
    // whole: then there is no screenshot, and its status says why.
    if (!o.screenshot.empty()) ok = yxarm_write_screenshot(d.file("shot.raw"), o.screenshot, status != 0) && ok;
    if (!o.frames.empty()) ok = yxarm_write_frames(d.file("frames.raw"), o.frames) && ok;
    if (!o.wav.empty()) ok = yxarm_write_wav(d.file("sound.raw"), o.wav) && ok;
    yxarm_print_figures(d.file("stats.bin"), wall_s);
    if (status == 0 && !ok) {
        std::fprintf(stderr, "yxarm: the run ended, but not every output was written\n");
        return YXRUN_EXIT_OUTPUT;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    ArmOptions o;
    int rc = yxarm_parse_options(argc, argv, o);
    if (rc < 0) return 0;
    if (rc > 0) return rc;
    int card_fd = -1;
    if (!o.card.empty() && (card_fd = lock_card(o.card)) < 0) return YXRUN_EXIT_USAGE;
    LineLock line;
    if (!o.uart.empty()) {
        if (!lock_line(o.uart, line)) {
            if (card_fd >= 0) close(card_fd);
            return YXRUN_EXIT_USAGE;
        }
        o.uart = line.device;
    }
    RunDir d;
    if (!make_run_dir(d)) return YXRUN_EXIT_FAILED;
    if (!write_options(o, d, o.card.empty() ? "" : absolute(o.card))) return YXRUN_EXIT_USAGE;
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    // A program the launcher started from its list ends in the launcher:
    // the board starts again with it, without the key script (played
    // once, by the launcher and the program it started).
    int status;
    while ((status = yxarm_qemu_run(yxarm_qemu_command(o, d.file("run.opt")), o.timeout_s)) == YXRUN_EXIT_LAUNCHER) {
        o.have_keys = false;
        if (!write_options(o, d, o.card.empty() ? "" : absolute(o.card))) return YXRUN_EXIT_USAGE;
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    double wall_s = (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9;
    if (card_fd >= 0) close(card_fd);
    if (status < 0) return YXRUN_EXIT_FAILED;
    return finish_outputs(o, d, status, wall_s);
}
