#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "fileio/creation_problem.h"
#include "fileio/replacing_file.h"

namespace {

namespace fs = std::filesystem;

TEST(CreationProblem, NamesWhatStandsInTheWay) {
    const fs::path dir = fs::temp_directory_path() / ("yx_create_" + std::to_string(::getpid()));
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "plain") << "x";
    std::ofstream(dir / "old.yxg") << "x";
    const struct {
        const char* path;  // below dir
        int error;         // 0: nothing in the way
    } cases[] = {
        {"missing/x.yxg", ENOENT},
        {"plain/x.yxg", ENOTDIR},
        {"folder", EISDIR},
        {"folder/", EISDIR},
        {"new.yxg", 0},
        {"old.yxg", 0},
    };
    for (const auto& c : cases) {
        const std::string want = c.error ? std::strerror(c.error) : "";
        EXPECT_EQ(yx::creation_problem((dir / c.path).string()), want) << c.path;
    }
    // Nothing is left behind by the look.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "" ? 1 : 0;
    // folder, plain and old.yxg; a look that left new.yxg behind would make this 4.
    EXPECT_EQ(entries, 3u);
    fs::remove_all(dir);
}

// A write that fails under way (here at a file-size limit, as a full
// volume fails it) is reported with its own reason, not with what a fresh
// look at the folder finds; the next attempt at the same target starts
// without it.
TEST(CreationProblem, AWriteThatFailsUnderWayGivesItsReason) {
    const fs::path dir = fs::temp_directory_path() / ("yx_write_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string target = (dir / "big.yxg").string();
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    yx::ReplacingFile file;
    std::FILE* f = file.open(target);
    ASSERT_NE(f, nullptr);
    const std::string bytes(64 * 1024, 'x');
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    const bool committed = file.commit();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(committed);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(yx::creation_problem(target), std::strerror(EFBIG));
    EXPECT_EQ(yx::replacing_file_error(target), EFBIG);
    ASSERT_NE(file.open(target), nullptr);
    EXPECT_EQ(yx::replacing_file_error(target), 0);
    file.abandon();
    EXPECT_EQ(yx::creation_problem(target), "");
    fs::remove_all(dir);
}

}  // namespace
