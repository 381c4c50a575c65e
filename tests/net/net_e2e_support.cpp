/*
 * Runs the test's child processes and reads back what they report. Both the peer and the console
 * application go through one fork-and-exec helper; the peer counts as ready once its link appears
 * in a private folder, while the application's standard output is collected through a pipe until
 * it ends or a deadline passes. A PeerProcess carries the pid, folder and link from start to stop,
 * so a started peer must be handed to stop_peer to be reaped and its folder removed.
 */
#include "net_e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "scratch_file.h"

namespace {

// Monotonic, so a change of the wall clock cannot stretch or cut a deadline.
double now_s() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Child output goes to out_fd (or nowhere); NET_E2E_LOG=1 shows stderr.
int spawn(const char* path, const std::vector<std::string>& args, const std::vector<std::string>& env,
          int out_fd) {
    std::vector<char*> argv{const_cast<char*>(path)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    bool show_log = std::getenv("NET_E2E_LOG") != nullptr;
    pid_t pid = fork();
    if (pid == 0) {
        // Set in the child only, so the parent's environment stays as it was. A later entry
        // replaces an earlier one of the same name: PASS=a, then PASS=b, leaves b.
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(out_fd >= 0 ? out_fd : null_fd, 1);
        if (!show_log) dup2(null_fd, 2);
        execv(path, argv.data());
        // Reached only when execv fails; the caller then sees status 127, and _exit skips the exit
        // handlers inherited from the parent.
        _exit(127);
    }
    return pid;
}

} // namespace

// Starts the peer on out.line; true once its link is there.
bool launch(const char* peer_path, const std::vector<std::string>& args, PeerProcess& out) {
    std::vector<std::string> all{"--link", out.line, "--timeout", "300"};
    all.insert(all.end(), args.begin(), args.end());
    out.pid = spawn(peer_path, all, {}, -1);
    struct stat st;
    for (double end = now_s() + 10; now_s() < end; usleep(10000))
        if (lstat(out.line.c_str(), &st) == 0) return true;
    return false;
}

std::string make_private_dir(const char* stem) {
    std::string tmpl = yxtest::scratch_dir() + "/" + stem + "-XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

bool start_peer(const char* peer_path, const std::vector<std::string>& args, PeerProcess& out) {
    out.dir = make_private_dir("yxnet-e2e");
    if (out.dir.empty()) return false;
    out.line = out.dir + "/line";
    if (launch(peer_path, args, out)) return true;
    stop_peer(out);
    return false;
}

bool kill_and_restart_peer(const char* peer_path, const std::vector<std::string>& args, PeerProcess& peer) {
    if (peer.pid > 0) {
        kill(peer.pid, SIGKILL);
        waitpid(peer.pid, nullptr, 0);
    }
    peer.pid = -1;
    // A killed peer can leave its link behind, and launch would take that stale link for the new
    // peer's.
    unlink(peer.line.c_str());
    return launch(peer_path, args, peer);
}

void stop_peer(PeerProcess& peer) {
    // The guard matters: kill with pid -1 would signal every process this user may signal.
    if (peer.pid > 0) {
        kill(peer.pid, SIGTERM);
        waitpid(peer.pid, nullptr, 0);
    }
    peer.pid = -1;
    if (!peer.dir.empty()) {
        unlink(peer.line.c_str());
        rmdir(peer.dir.c_str());
    }
}

AppRun run_app(const char* path, const std::vector<std::string>& args, const std::vector<std::string>& env,
               int timeout_s) {
    AppRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    pid_t pid = spawn(path, args, env, fds[1]);
    // While the parent held this write end, read would never report the end of the output.
    close(fds[1]);
    double end = now_s() + timeout_s;
    char buf[4096];
    for (;;) {
        // Worked out anew each round, so steady output cannot push the deadline back.
        int left_ms = (int)((end - now_s()) * 1000);
        if (left_ms <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, left_ms) <= 0) continue;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        run.output.append(buf, (size_t)n);
    }
    close(fds[0]);
    // Its output has ended; it exits now, or is ended at the deadline.
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (now_s() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        usleep(2000);
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string line_value(const std::string& output, const std::string& key) {
    size_t pos = 0;
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(pos, end - pos);
        // The blank keeps "tcp_connect" from matching "tcp_connect_ms 12"; the first matching line
        // wins.
        if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
        pos = end + 1;
    }
    return "";
}
