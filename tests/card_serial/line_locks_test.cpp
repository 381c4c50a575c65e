// One program per line and per card image: a second opener of a serial
// line or of a console's card image is refused with a text naming the
// holder, a UUCP lock file of a live program is honoured, and a PC program
// killed in the middle of a file leaves the line free for the next one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "serial/card_protocol.h"
#include "serial_fixture.h"
#include "yxlock.h"

extern char** environ;

namespace {

using namespace cardtest;
using namespace yx::serial;

struct Ran {
    int status;
    std::string err;
};

// Runs a program of the build folder and waits for it.
Ran run(const std::string& dir, const std::vector<std::string>& argv) {
    const std::string err = dir + "/err.txt";
    std::vector<const char*> args;
    const std::string exe = binary_dir() + "/bin/" + argv[0];
    args.push_back(exe.c_str());
    for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(argv[i].c_str());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, const_cast<char**>(args.data()), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return {-1, "cannot start " + exe};
    int status = 0;
    waitpid(pid, &status, 0);
    const Bytes text = read_file(err);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(text.begin(), text.end())};
}

class LineLocks : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_dir();
        // UUCP lock files go to a folder of this test, not the machine's.
        lock_dir_ = dir_ + "/lock";
        ::mkdir(lock_dir_.c_str(), 0755);
        setenv("YXLOCK_DIR", lock_dir_.c_str(), 1);
        image_ = formatted_image(dir_);
    }
    void TearDown() override { unsetenv("YXLOCK_DIR"); }
    std::string dir_, lock_dir_, image_;
};

TEST_F(LineLocks, SecondOpenerOfALineIsRefusedWithItsHolder) {
    Console console(image_);
    CSerialLink first, second;
    ASSERT_TRUE(first.open(console.device(), 115200)) << first.error();
    EXPECT_FALSE(second.open(console.device(), 115200));
    EXPECT_EQ(second.error(), console.device() + " is in use by card_serial_tes (pid " + std::to_string(getpid()) + ")");
    // The refused opener left the first one's line and lock alone.
    EXPECT_TRUE(create_dir(first, "yx:\\one").ok());
    const Ran cli = run(dir_, {"assetbench", "card", "tree", "--serial", console.device()});
    EXPECT_EQ(cli.status, 1);
    EXPECT_NE(cli.err.find(" is in use by "), std::string::npos) << cli.err;
    first.close();
    ASSERT_TRUE(second.open(console.device(), 115200)) << second.error();
    EXPECT_TRUE(create_dir(second, "yx:\\two").ok());
}

TEST_F(LineLocks, UucpLockFileOfALiveProgramIsHonoured) {
    Console console(image_);
    char real[4096];
    ASSERT_NE(realpath(console.device().c_str(), real), nullptr);
    std::string flat = std::string(real).substr(5);  // "pts/N"
    for (char& c : flat)
        if (c == '/') c = '_';
    const std::string lock = lock_dir_ + "/LCK.." + flat;
    write_file(lock, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '1', '\n'});  // pid 1 always lives
    CSerialLink link;
    EXPECT_FALSE(link.open(console.device(), 115200));
    EXPECT_NE(link.error().find("is in use by"), std::string::npos) << link.error();
    ::unlink(lock.c_str());
    ASSERT_TRUE(link.open(console.device(), 115200)) << link.error();
    const Bytes held = read_file(lock);
    EXPECT_EQ(std::string(held.begin(), held.end()), std::string(10 - std::to_string(getpid()).size(), ' ') +
                                                         std::to_string(getpid()) + "\n");
    link.close();
    EXPECT_NE(::access(lock.c_str(), F_OK), 0);  // removed with the line
}

TEST_F(LineLocks, ConsoleRefusesAnImageOrALineInUse) {
    Console console(image_);
    const Ran image = run(dir_, {"yxconsole", "--image", image_, "--pty"});
    EXPECT_EQ(image.status, 1);
    EXPECT_EQ(image.err.rfind("yxconsole: " + image_ + " is in use by yxconsole (pid ", 0), 0u) << image.err;

    ScriptedPeer peer([](ScriptedPeer& p) {
        while (!p.stopping()) p.read(1, 50);
    });
    CSerialLink pc;
    ASSERT_TRUE(pc.open(peer.device(), 115200)) << pc.error();
    const std::string other = formatted_image(dir_, 3);
    const Ran line = run(dir_, {"yxconsole", "--image", other, "--device", peer.device()});
    EXPECT_EQ(line.status, 1);
    EXPECT_EQ(line.err, "yxconsole: " + peer.device() + " is in use by card_serial_tes (pid " +
                            std::to_string(getpid()) + ")\n");
}

// The UUCP lock file a line was locked with, for a device path.
std::string uucp_file(const std::string& device) {
    char path[4096];
    return yxlock_uucp_path(device.c_str(), path, sizeof path) == 0 ? path : "";
}

// A line locked by a shell script with flock(1): the lock's taker (the
// flock program) is gone, the script's process holds it. The refusal names
// that process, with its program and pid.
TEST_F(LineLocks, HolderThatIsNoKitProgramIsNamed) {
    ScriptedPeer peer([](ScriptedPeer& p) {
        while (!p.stopping()) p.read(1, 50);
    });
    const std::string dev = peer.device();
    const char* argv[] = {"/bin/sh", "-c", "exec 3<>\"$0\"; flock -n 3 && exec sleep 30", dev.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    CSerialLink link;
    const std::string want = dev + " is in use by sleep (pid " + std::to_string(pid) + ")";
    for (int i = 0; i < 200 && link.error() != want; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        link.open(dev, 115200);  // free until the script has locked it
        if (link.opened()) link.close();
    }
    EXPECT_EQ(link.error(), want);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A line opened through a symbolic link is released under the lock file
// it was taken with, even when the link points elsewhere by then.
TEST_F(LineLocks, LockFileGoesWithTheLineWhereverTheLinkPoints) {
    ScriptedPeer a([](ScriptedPeer& p) {
        while (!p.stopping()) p.read(1, 50);
    });
    ScriptedPeer b([](ScriptedPeer& p) {
        while (!p.stopping()) p.read(1, 50);
    });
    const std::string link_path = dir_ + "/line";
    ASSERT_EQ(::symlink(a.device().c_str(), link_path.c_str()), 0);
    CSerialLink link;
    ASSERT_TRUE(link.open(link_path, 115200)) << link.error();
    const std::string taken = uucp_file(a.device());
    EXPECT_EQ(::access(taken.c_str(), F_OK), 0);
    ::unlink(link_path.c_str());
    ASSERT_EQ(::symlink(b.device().c_str(), link_path.c_str()), 0);
    link.close();
    EXPECT_NE(::access(taken.c_str(), F_OK), 0) << taken << " was left behind";
    CSerialLink next;
    EXPECT_TRUE(next.open(a.device(), 115200)) << next.error();
}

// A PC program killed in the middle of a file: the line is free at once,
// the console has dropped the file and answers the next program.
TEST_F(LineLocks, KilledPcLeavesTheLineFree) {
    Console console(image_, 60000);  // a stall would take a minute
    write_file(dir_ + "/big.bin", pattern(12u << 20, 5));
    const std::string exe = binary_dir() + "/bin/assetbench";
    const std::string dev = console.device(), dst = "yx:\\", src = dir_ + "/big.bin";
    const char* argv[] = {exe.c_str(), "card", "put", "--serial", dev.c_str(), dst.c_str(), src.c_str(), nullptr};
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, progress[1], 2);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(progress[1]);
    char c = 0;
    while (::read(progress[0], &c, 1) == 1 && c != '\n') {}  // "sending ..." once the file starts
    // Holding the console keeps the PC inside the file, waiting for a reply.
    console.send(SIGSTOP);
    ::close(progress[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    console.send(SIGCONT);
    ASSERT_TRUE(WIFSIGNALED(status));
    // A new program takes a moment to start: the console has seen the hang-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Ran next = run(dir_, {"assetbench", "card", "mkdir", "--serial", dev, "yx:\\next"});
    EXPECT_EQ(next.status, 0) << next.err;
    console.stop();
    EXPECT_EQ(card_names(image_, "yx:\\"), std::vector<std::string>{"NEXT"});
}

}  // namespace
