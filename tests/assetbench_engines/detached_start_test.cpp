/*
 * Checks the PATH lookup and the detached start with small shell scripts in a scratch folder. The
 * tests replace PATH, and the fixture puts the old value back for whatever runs later in the
 * process.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "fixtures.h"
#include "launch/detached_start.h"

namespace {

class PathTest : public ::testing::Test {
protected:
    void SetUp() override { old_ = std::getenv("PATH") ? std::getenv("PATH") : ""; }
    void TearDown() override { setenv("PATH", old_.c_str(), 1); }
    void make_tool(const std::string& dir, const std::string& body) {
        mkdir(dir.c_str(), 0755);
        fx::write_text(dir + "/j_set_ip", "#!/bin/sh\n" + body);
        // write_text() creates the file without execute permission, which the script needs to be
        // started.
        chmod((dir + "/j_set_ip").c_str(), 0755);
    }
    fx::ScratchDir dir_;
    std::string old_;
};

TEST_F(PathTest, LooksUpAbsolutePathEntriesOnly) {
    make_tool(dir_.file("bin"), "exit 0\n");
    // Relative and empty entries name the working directory's programs.
    setenv("PATH", "bin::.", 1);
    EXPECT_EQ(yx::find_on_path("j_set_ip"), "");
    setenv("PATH", ("/nonexistent:" + dir_.file("bin")).c_str(), 1);
    EXPECT_EQ(yx::find_on_path("j_set_ip"), dir_.file("bin") + "/j_set_ip");
    EXPECT_EQ(yx::find_on_path("bin/j_set_ip"), "");
    EXPECT_EQ(yx::find_on_path(""), "");
}

TEST_F(PathTest, MissingProgramIsNoError) {
    setenv("PATH", dir_.file("empty").c_str(), 1);
    EXPECT_FALSE(yx::start_detached_from_path("j_set_ip"));
}

TEST_F(PathTest, StartsTheProgramDetached) {
    std::string mark = dir_.file("started");
    // $0 is the path the script was started by, so the mark tells which file ran. The shell
    // creates the mark before echo fills it, so the loop below waits for content, not existence;
    // 500 waits of 10 ms limit it to about 5 seconds.
    make_tool(dir_.file("bin"), "echo \"$0\" > '" + mark + "'\n");
    setenv("PATH", dir_.file("bin").c_str(), 1);
    ASSERT_TRUE(yx::start_detached_from_path("j_set_ip"));
    // The program runs on its own; wait (bounded) for its mark.
    for (int i = 0; i < 500 && fx::read_file(mark).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fx::Bytes text = fx::read_file(mark);
    EXPECT_EQ(std::string(text.begin(), text.end()), dir_.file("bin") + "/j_set_ip\n");
}

}  // namespace
