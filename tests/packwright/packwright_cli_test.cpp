// packwright make / list on the command line.
#include <sstream>

#include "cli/packwright_cli.h"
#include "package/package.h"
#include "package_fixture.h"

namespace pwtest {
namespace {

// Runs the command line in-process through pw::run_command, with string streams in place of stdout
// and stderr. A test builds its argument list, runs it and checks the exit code with the text of
// that run. The code is 0 for success, 1 when packing or reading fails and 2 for a command line
// that is not accepted.
class PackwrightCli : public TempTree {
protected:
    int run(std::vector<std::string> args) {
        // Empties both streams first, so a test that runs several commands sees the output of the
        // last one only.
        out_.str("");
        err_.str("");
        return pw::run_command(args, out_, err_);
    }
    std::vector<std::string> make_args(const std::string& target) {
        // Version and date go beyond their fields on purpose. 65537 is 0x10001 and keeps its low
        // 16 bits, 1; day 300 is 256 + 44 and keeps 44. Month 13 fits its byte and stays, as no
        // calendar check is made.
        return {"make", "--app", "game", "--version", "65537.2", "--title", "A title",
                "--developer", "Dev", "--date", "2024-13-300", src().string(), "-o", target};
    }
    std::ostringstream out_, err_;
};

TEST_F(PackwrightCli, MakeThenList) {
    put(src() / "a.bin", "abc");
    ASSERT_EQ(run(make_args(out().string())), 0) << err_.str();
    const std::string made = out_.str();
    // Version and date keep the low bits of what was typed.
    EXPECT_NE(made.find("version : 1.2\r\n"), std::string::npos);
    EXPECT_NE(made.find("date : 2024-13-44\r\n"), std::string::npos);
    EXPECT_NE(made.find("root target path : yx:\\yxmm\r\n"), std::string::npos);
    ASSERT_EQ(run({"list", out().string()}), 0) << err_.str();
    // make prints the same listing that list later reads from the file.
    EXPECT_EQ(out_.str(), made);
}

TEST_F(PackwrightCli, PatchWithItsOwnTarget) {
    auto args = make_args(out("p.yxt").string());
    args.insert(args.begin() + 1, "--patch");
    // Goes in before the last two arguments, so that "-o" stays next to its target.
    args.insert(args.end() - 2, {"--target", "yx:\\game\\x"});
    ASSERT_EQ(run(args), 0) << err_.str();
    EXPECT_NE(out_.str().find("vendor : Dev\r\n"), std::string::npos);
    EXPECT_NE(out_.str().find("root target path : yx:\\game\\x\r\n"), std::string::npos);
    // Without --patch the file is read as a package, and its patch magic is refused with -8.
    EXPECT_EQ(run({"list", out("p.yxt").string()}), 1);
    EXPECT_NE(err_.str().find("(-8)"), std::string::npos);
    EXPECT_EQ(run({"list", out("p.yxt").string(), "--patch"}), 0);
}

TEST_F(PackwrightCli, FailuresGoToStderrWithTheirCode) {
    fs::create_symlink(root_ / "gone", src() / "broken");
    EXPECT_EQ(run(make_args(out().string())), 1);
    EXPECT_NE(err_.str().find((src() / "broken").string()), std::string::npos);
    EXPECT_NE(err_.str().find("(-7)"), std::string::npos);
    EXPECT_FALSE(fs::exists(out()));
}

TEST_F(PackwrightCli, BadCommandLines) {
    const std::vector<std::vector<std::string>> cases = {
        {"make", "--app", "x", src().string(), "-o", out().string()},
        {"make", "--app", "x", "--version", "1", "--title", "t", "--developer", "d", "--date",
         "2024-01-01", src().string(), "-o", out().string()},
        {"make", "--app", "x", "--version", "1.2", "--title", "t", "--developer", "d", "--date",
         "2024/01/01", src().string(), "-o", out().string()},
        {"make", "--app", "123456789", "--version", "1.2", "--title", "t", "--developer", "d",
         "--date", "2024-01-01", src().string(), "-o", out().string()},
        {"list"},
        {"list", "a", "b"},
        {"list", "--bogus", "a"},
        {"frobnicate"},
    };
    // The cases include missing options, a version without its minor part, a date with slashes and
    // a 9-byte app name. The name is refused here as a bad argument, not later as a failed write.
    for (const auto& args : cases) {
        EXPECT_EQ(run(args), 2) << args[0] << " " << args.size();
        EXPECT_FALSE(err_.str().empty());
    }
    EXPECT_FALSE(fs::exists(out()));
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out_.str().find("packwright list FILE [--patch]"), std::string::npos);
}

}  // namespace
}  // namespace pwtest
