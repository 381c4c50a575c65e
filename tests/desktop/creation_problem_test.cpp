/*
 * Sets a folder and two plain files in a scratch directory and checks what creation_problem
 * answers for paths around them: the strerror text of the expected errno when something blocks the
 * path, an empty string otherwise, also for a file that already exists.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fileio/creation_problem.h"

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

}  // namespace
