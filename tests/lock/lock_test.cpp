// Advisory locks: a second writer of an image, a reader beside a writer,
// two users of one serial line, and the UUCP lock files other serial
// programs leave behind.
#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "yxlock.h"
#include "yxsmc.h"

namespace fs = std::filesystem;

namespace {

// Checks who may use a card image or a serial line at the same time, and what a refused user is
// told. Each test gets a temporary directory, named after the process so that parallel runs stay
// apart, with a 4096-byte image and a lock directory announced through YXLOCK_DIR. LineLockTest
// adds a pseudo-terminal as the serial line and the path of its lock file. Rival users are played
// by a second open of the same path, or by a lock file written with another pid.
class LockTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("yxlock-" + std::to_string(getpid()));
        fs::create_directories(dir_ / "lock");
        setenv("YXLOCK_DIR", (dir_ / "lock").c_str(), 1);
        image_ = (dir_ / "card.smc").string();
        std::ofstream(image_) << std::string(4096, '\xff');
    }
    void TearDown() override {
        // Closes the image before its directory goes, also when a failed ASSERT left it open.
        yxsmc_close();
        unsetenv("YXLOCK_DIR");
        fs::remove_all(dir_);
    }
    int open_image() const { return open(image_.c_str(), O_RDWR | O_CLOEXEC); }

    fs::path dir_;
    std::string image_;
};

std::string self_name() {
    std::ifstream f("/proc/self/comm");
    std::string name;
    std::getline(f, name);
    return name;
}

// A pid that named a process which has ended.
pid_t ended_pid() {
    const pid_t child = fork();
    // _exit skips the exit handlers and stream flushes that the child copied from the test
    // process.
    if (child == 0) _exit(0);
    // Until it is reaped, an ended child still occupies its pid and would look alive to a signal 0
    // probe.
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(LockTest, ConflictsAreRefusedAtOnceAndNameTheHolder) {
    const struct {
        bool first_exclusive, second_exclusive, refused;
    } cases[] = {
        {true, true, true}, {true, false, true}, {false, true, true}, {false, false, false}};
    for (const auto& c : cases) {
        // Two separate opens give two open file descriptions, so their locks can conflict although
        // one process holds both; a duplicated descriptor would share the lock.
        const int a = open_image(), b = open_image();
        ASSERT_EQ(yxlock_file(a, c.first_exclusive, image_.c_str(), nullptr, 0), 0);
        char why[YXLOCK_WHY_SIZE];
        const int rc = yxlock_file(b, c.second_exclusive, image_.c_str(), why, sizeof why);
        if (c.refused) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(errno, EBUSY);
            const std::string text = why;
            EXPECT_NE(text.find(image_ + " is in use by"), std::string::npos) << text;
            EXPECT_NE(text.find("(pid " + std::to_string(getpid()) + ")"), std::string::npos) << text;
            EXPECT_NE(text.find(self_name()), std::string::npos) << text;
        } else {
            EXPECT_EQ(rc, 0);
        }
        close(a);
        close(b);
    }
}

TEST_F(LockTest, TheEmulationLocksItsImage) {
    const int other = open_image();
    ASSERT_EQ(flock(other, LOCK_SH), 0);  // another program reads the image
    EXPECT_EQ(yxsmc_open(image_.c_str()), -1);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_NE(std::string(yxsmc_refusal()).find(image_), std::string::npos);
    EXPECT_EQ(yxsmc_open_readonly(image_.c_str()), 0) << "readers share the image";
    EXPECT_STREQ(yxsmc_refusal(), "");
    yxsmc_close();

    ASSERT_EQ(flock(other, LOCK_UN), 0);
    ASSERT_EQ(yxsmc_open(image_.c_str()), 0);
    // LOCK_NB makes the conflict fail at once; a waiting flock would hang, since this same process
    // holds the other lock.
    EXPECT_NE(flock(other, LOCK_SH | LOCK_NB), 0) << "a writer keeps readers out";
    yxsmc_close();
    EXPECT_EQ(flock(other, LOCK_SH | LOCK_NB), 0) << "close ends the lock";
    close(other);
}

class LineLockTest : public LockTest {
protected:
    void SetUp() override {
        // The base comes first: it sets YXLOCK_DIR, under which the lock file path is built.
        LockTest::SetUp();
        char name[128];
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        line_ = name;
        ASSERT_EQ(yxlock_uucp_path(line_.c_str(), uucp_, sizeof uucp_), 0);
    }
    void TearDown() override {
        // Released while YXLOCK_DIR is still set and the directory still exists.
        yxlock_line_release(line_.c_str());
        close(master_);
        close(slave_);
        LockTest::TearDown();
    }
    int open_line() const { return open(line_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }
    void write_uucp(pid_t pid) const {
        // Pads the pid to ten columns: pid 1234 gets six leading spaces, and a newline ends the
        // line.
        std::ofstream(uucp_) << std::string(10 - std::to_string(pid).size(), ' ') << pid << "\n";
    }

    pid_t pid_in_uucp() const {
        std::ifstream f(uucp_);
        // A missing file leaves this at 0, which never equals getpid().
        long pid = 0;
        f >> pid;
        return (pid_t)pid;
    }

    int master_ = -1, slave_ = -1;
    std::string line_;
    char uucp_[4096];
};

TEST_F(LineLockTest, UucpNamesFollowTheConvention) {
    char path[256];
    ASSERT_EQ(yxlock_uucp_path("/dev/ttyS0", path, sizeof path), 0);
    EXPECT_EQ(std::string(path), (dir_ / "lock" / "LCK..ttyS0").string());
    const std::string pts = line_.substr(5);  // "pts/N"
    // The slash inside a name such as pts/7 becomes an underscore, giving LCK..pts_7.
    EXPECT_EQ(std::string(uucp_), (dir_ / "lock" / ("LCK.." + pts.substr(0, 3) + "_" + pts.substr(4))).string());
    // Eight bytes cannot hold the path, so the call fails.
    EXPECT_EQ(yxlock_uucp_path("/dev/ttyS0", path, 8), -1);
}

TEST_F(LineLockTest, OneUserPerLine) {
    const int first = open_line(), second = open_line();
    char why[YXLOCK_WHY_SIZE];
    ASSERT_EQ(yxlock_line(first, line_.c_str(), why, sizeof why), 0) << why;
    EXPECT_TRUE(fs::exists(uucp_));
    EXPECT_EQ(yxlock_line(second, line_.c_str(), why, sizeof why), -1);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_NE(std::string(why).find(line_ + " is in use by"), std::string::npos) << why;
    close(second);

    yxlock_line_release(line_.c_str());
    EXPECT_FALSE(fs::exists(uucp_));
    close(first);
    const int again = open_line();
    EXPECT_EQ(yxlock_line(again, line_.c_str(), why, sizeof why), 0) << why;
    close(again);
}

TEST_F(LineLockTest, LockFilesOfOtherProgramsAreHonouredUnlessStale) {
    const struct {
        const char* what;
        // The parent process serves as a live holder other than the test itself.
        pid_t holder;
        bool refused;
    } cases[] = {{"live program", getppid(), true}, {"ended program", ended_pid(), false}};
    for (const auto& c : cases) {
        write_uucp(c.holder);
        const int fd = open_line();
        char why[YXLOCK_WHY_SIZE];
        EXPECT_EQ(yxlock_line(fd, line_.c_str(), why, sizeof why), c.refused ? -1 : 0) << c.what;
        if (c.refused)
            EXPECT_NE(std::string(why).find("(pid " + std::to_string(c.holder) + ")"), std::string::npos) << why;
        else
            EXPECT_EQ(pid_in_uucp(), getpid()) << "a stale file is taken over";
        close(fd);
        // No release is called in this loop, so the lock file of either case is removed by hand.
        fs::remove(uucp_);
    }
}

TEST_F(LineLockTest, ReleaseLeavesOtherProgramsFilesAlone) {
    write_uucp(getppid());
    yxlock_line_release(line_.c_str());
    EXPECT_TRUE(fs::exists(uucp_));
}

}  // namespace
