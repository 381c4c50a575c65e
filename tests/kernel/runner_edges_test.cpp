// The runner's verdicts, from outside: applications that deadlock, overflow
// a stack or never stop are run as programs, and their exit status and
// message are checked; so are key scripts that cannot be read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Starts small applications as child processes and judges them by exit status and stderr text. The
// helper run() spawns the program, drains its stderr through a pipe until end of file or a
// deadline, then reaps it and returns both results. The tests compare these with expected values:
// 2 for refused options or key scripts, 3 for a deadlock, 4 for a stack overflow and 5 for a
// reached time limit. The variable declared here passes the test's own environment on to the
// children.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // exit status, or -1 when killed or not started
    std::string err;
};

// The monotonic clock keeps a deadline valid when the system time is changed. For example, 5 s and
// 250000000 ns give 5250.
long long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000ll + ts.tv_nsec / 1000000;
}

// Runs the program with its stderr captured; kills it after deadline_ms.
Outcome run(const std::string& app, std::vector<std::string> args, int deadline_ms = 20000) {
    // By convention argv[0] is the program itself. The vector is a copy, so the caller's arguments
    // stay as they were.
    args.insert(args.begin(), app);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not be changed or moved until the
    // spawn is done.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipefd[2];
    Outcome out;
    if (pipe(pipefd) != 0) return out;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's stderr becomes the write end of the pipe, and its stdout is thrown away.
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, app.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to give up its own write end, or the read below would never see end of file
    // after the child exits.
    close(pipefd[1]);
    // No child exists here, so returning early also keeps kill and waitpid from being called with
    // pid 0.
    if (rc != 0) {
        close(pipefd[0]);
        return out;
    }
    long long end = now_ms() + deadline_ms;
    char buf[4096];
    for (;;) {
        pollfd p{pipefd[0], POLLIN, 0};
        long long left = end - now_ms();
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted wait only goes round again; the remaining time is worked out
        // anew, so the deadline still ends the loop.
        if (poll(&p, 1, (int)left) <= 0) continue;
        ssize_t n = read(pipefd[0], buf, sizeof buf);
        // Zero means that every write end is closed, normally because the child has ended.
        if (n <= 0) break;
        out.err.append(buf, (size_t)n);
    }
    close(pipefd[0]);
    int ws = 0;
    // A killed child is waited for too, so that no zombie stays behind.
    waitpid(pid, &ws, 0);
    // Death by a signal gives -1, which matches no expected status, so a crash cannot pass for a
    // verdict.
    out.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    return out;
}

bool has(const std::string& text, const std::string& needle) {
    return text.find(needle) != std::string::npos;
}

struct Verdict {
    const char* name;
    const char* app;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> says;  // each must appear in stderr
};

TEST(RunnerVerdicts, DeadlockOverflowAndTimeout) {
    // The same deadlock is run without a limit, with a tick limit and on the wall clock, and must
    // end in status 3 each time. The two endless loops share status 5 but differ in message,
    // depending on whether the application still calls the library.
    const Verdict cases[] = {
        {"deadlock until exit", EDGE_DEADLOCK, {}, 3,
         {"deadlock", "slot 2 (YxMain) waits for GDI, held by slot 4 (timer 0)",
          "slot 4 (timer 0) waits for FIO, held by slot 2 (YxMain)"}},
        {"deadlock under --ticks", EDGE_DEADLOCK, {"--ticks", "100000"}, 3,
         {"slot 2 (YxMain) waits for GDI"}},
        {"deadlock on the wall clock", EDGE_DEADLOCK, {"--realtime"}, 3, {"deadlock"}},
        {"main stack overflow", EDGE_OVERFLOW_MAIN, {"--ticks", "100000"}, 4,
         {"stack overflow in slot 2"}},
        {"timer stack overflow", EDGE_OVERFLOW_TIMER, {"--ticks", "100000"}, 4,
         {"stack overflow in slot 5", "x its 4096-byte stack)"}},
        {"overflow without firmware calls", EDGE_RUNAWAY, {}, 4, {"stack overflow in slot 2"}},
        {"silent loop past --timeout", EDGE_SPIN_SILENT, {"--timeout", "1"}, 5,
         {"--timeout reached; the application does not stop"}},
        {"calling loop past --timeout", EDGE_SPIN_CALLING, {"--timeout", "1"}, 5,
         {"--timeout reached after 1 seconds"}},
        {"--timeout with --window", EDGE_SPIN_CALLING, {"--timeout", "1", "--window"}, 2,
         {"excludes --window"}},
        {"--timeout zero", EDGE_SPIN_CALLING, {"--timeout", "0"}, 2, {"--timeout wants seconds"}},
    };
    for (const Verdict& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run(c.app, c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        for (const std::string& s : c.says) EXPECT_TRUE(has(o.err, s)) << "missing '" << s << "' in\n" << o.err;
    }
}

// The exit actions still run when the time limit stops a run that calls the
// library: the screenshot is written.
TEST(RunnerVerdicts, TimeoutKeepsTheExitActions) {
    // The process id in the name keeps test processes running at the same time apart.
    fs::path shot = fs::temp_directory_path() / ("yx_timeout_" + std::to_string(getpid()) + ".png");
    // A file left by an earlier run would make the existence check below meaningless.
    fs::remove(shot);
    Outcome o = run(EDGE_SPIN_CALLING, {"--timeout", "1", "--screenshot", shot.string()});
    EXPECT_EQ(o.status, 5) << o.err;
    EXPECT_TRUE(fs::exists(shot));
    fs::remove(shot);
}

TEST(RunnerVerdicts, UnreadableKeyScriptsNameTheReason) {
    fs::path dir = fs::temp_directory_path() / ("yx_keys_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path nul = dir / "nul.keys";
    {
        // Binary mode writes the bytes unchanged. The NUL needs put(), because writing a string
        // literal stops at its first NUL.
        std::ofstream f(nul, std::ios::binary);
        f << "0 LEFT\n10 UP";
        f.put('\0');
        f << "\n";
    }
    struct Case {
        std::string path;
        std::string says;
    } cases[] = {
        {dir.string(), "cannot read key script '" + dir.string() + "': it is a folder"},
        {nul.string(), "key script '" + nul.string() + "': line 2: holds a NUL byte"},
        {(dir / "missing").string(), "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The one-tick limit ends the run soon should a script be accepted after all, as this
        // application never stops by itself.
        Outcome o = run(EDGE_SPIN_CALLING, {"--keys", c.path, "--ticks", "1"});
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(has(o.err, c.says)) << o.err;
    }
    fs::remove_all(dir);
}

}  // namespace
