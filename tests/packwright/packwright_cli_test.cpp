// packwright make / list on the command line.
#include <sstream>

#include "cli/packwright_cli.h"
#include "package/package.h"
#include "package_fixture.h"

namespace pwtest {
namespace {

// Runs the packwright commands in process through pw::run_command, with two string streams in
// place of stdout and stderr, and checks the exit status, the texts and the files left behind.
// Status 0 is success, 1 a request that was understood but refused or failed, 2 a command line
// that could not be understood. Most tests start from the complete make command of make_args and
// change one part of it.
class PackwrightCli : public TempTree {
protected:
    int run(std::vector<std::string> args) {
        // Both streams are emptied first, so a check sees the latest run alone. Output needed
        // after another run has to be copied, as MakeThenList does with made.
        out_.str("");
        err_.str("");
        return pw::run_command(args, out_, err_);
    }
    // The positions matter: other tests overwrite args[4], the version, and args[10], the date,
    // and insert before the last two items, "-o" and the target. 65535 is the largest version part
    // accepted.
    std::vector<std::string> make_args(const std::string& target) {
        return {"make", "--app", "game", "--version", "65535.2", "--title", "A title",
                "--developer", "Dev", "--date", "2024-02-29", src().string(), "-o", target};
    }
    std::ostringstream out_, err_;
};

TEST_F(PackwrightCli, MakeThenList) {
    put(src() / "a.bin", "abc");
    ASSERT_EQ(run(make_args(out().string())), 0) << err_.str();
    const std::string made = out_.str();
    EXPECT_NE(made.find("version : 65535.2\r\n"), std::string::npos);
    EXPECT_NE(made.find("date : 2024-02-29\r\n"), std::string::npos);
    EXPECT_NE(made.find("root target path : yx:\\yxmm\r\n"), std::string::npos);
    ASSERT_EQ(run({"list", out().string()}), 0) << err_.str();
    // make prints the listing of what it packed, and list must produce the same text from the file
    // alone.
    EXPECT_EQ(out_.str(), made);
}

// Numbers the fields cannot hold, and dates that do not exist, are
// refused as typed instead of being cut to their low bits.
TEST_F(PackwrightCli, VersionsAndDatesOutOfRangeAreRefused) {
    put(src() / "a.bin", "abc");
    // Cut to 16 bits, 70000 would pass as 4464 and 65536 as 0. The message must name the part at
    // fault; 2024-13-45 is wrong twice and is reported for its month, so the month is judged
    // before the day.
    struct Case {
        const char* version;
        const char* date;
        const char* says;
    } cases[] = {
        {"300.70000", "2024-01-01", "버전"},   {"65536.0", "2024-01-01", "버전"},
        {"-1.0", "2024-01-01", "버전"},        {"1.0", "2024-300-1", "월"},
        {"1.0", "2024-13-45", "월"},           {"1.0", "2024-0-10", "월"},
        {"1.0", "2023-02-29", "날짜"},         {"1.0", "2024-04-31", "날짜"},
        {"1.0", "2024-01-00", "날짜"},         {"1.0", "0-01-01", "연도"},
        {"1.0", "10000-01-01", "연도"},        {"1.0", "1900-02-29", "날짜"},
    };
    for (const Case& c : cases) {
        auto args = make_args(out().string());
        args[4] = c.version;
        args[10] = c.date;
        EXPECT_EQ(run(args), 1) << c.version << " " << c.date;
        EXPECT_NE(err_.str().find(c.says), std::string::npos) << c.version << " " << c.date << ": " << err_.str();
        EXPECT_FALSE(fs::exists(out()));
    }
    // Zeros stand for no date when all three parts are zero; a single zero year, month or day is
    // refused above.
    for (const char* date : {"2000-02-29", "0-0-0"}) {  // a leap year by the 400-year rule; no date
        auto args = make_args(out().string());
        args[10] = date;
        EXPECT_EQ(run(args), 0) << date << ": " << err_.str();
    }
}

// The target inside the folder being packed: a source file there is never
// replaced, an earlier package there is left out of the new one.
TEST_F(PackwrightCli, TargetInsideThePackedFolder) {
    put(src() / "a.wav", "RIFF sound");
    put(src() / "b.bin", "b");
    EXPECT_EQ(run(make_args((src() / "a.wav").string())), 1);
    EXPECT_NE(err_.str().find("(-11)"), std::string::npos) << err_.str();
    EXPECT_EQ(bytes(src() / "a.wav"), Bytes({'R', 'I', 'F', 'F', ' ', 's', 'o', 'u', 'n', 'd'}));
    // Under another name (a hard link) it is the same file.
    fs::create_hard_link(src() / "b.bin", root_ / "b-link.fpk");
    // The link lies outside src(), so comparing paths would not find the clash. Both names share
    // one inode, and writing through the link would destroy b.bin.
    EXPECT_EQ(run(make_args((root_ / "b-link.fpk").string())), 1);
    EXPECT_EQ(bytes(src() / "b.bin"), Bytes({'b'}));
    // A new name inside the folder, then again over the package it made.
    const fs::path inside = src() / "game.fpk";
    // The first round finds no target. The second finds the package from the first inside the
    // source folder, and must replace it without packing it or refusing it as a source file.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(run(make_args(inside.string())), 0) << round << ": " << err_.str();
        EXPECT_EQ(out_.str().find("game.fpk"), std::string::npos) << round;
        EXPECT_NE(out_.str().find("a.wav"), std::string::npos) << round;
    }
    ASSERT_EQ(run({"list", inside.string()}), 0);
    EXPECT_EQ(out_.str().find("game.fpk"), std::string::npos);
}

// list says why a file has no listing and prints none.
TEST_F(PackwrightCli, ListOfWhatIsNoPackage) {
    put(root_ / "foreign.bin", "MZ\x90 not a package");
    put(root_ / "empty.fpk", "");
    struct Case {
        fs::path file;
        const char* says;
    } cases[] = {{root_ / "missing.fpk", "찾을 수 없습니다"},
                 {root_ / "foreign.bin", "(-8)"},
                 {root_ / "empty.fpk", "(-8)"}};
    // The empty file gets the same code as the foreign one, because a file too short for the magic
    // is no package.
    for (const Case& c : cases) {
        EXPECT_EQ(run({"list", c.file.string()}), 1) << c.file;
        EXPECT_EQ(out_.str(), "") << c.file;
        EXPECT_NE(err_.str().find(c.says), std::string::npos) << c.file << ": " << err_.str();
    }
}

TEST_F(PackwrightCli, PatchWithItsOwnTarget) {
    auto args = make_args(out("p.yxt").string());
    args.insert(args.begin() + 1, "--patch");
    // Inserted before "-o", the option lands after the source folder, so options are accepted on
    // either side of it.
    args.insert(args.end() - 2, {"--target", "yx:\\game\\x"});
    ASSERT_EQ(run(args), 0) << err_.str();
    EXPECT_NE(out_.str().find("vendor : Dev\r\n"), std::string::npos);
    EXPECT_NE(out_.str().find("root target path : yx:\\game\\x\r\n"), std::string::npos);
    // A patch is not accepted as a package: without --patch, list refuses the file that it reads
    // with the flag two lines on.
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
    // These are errors of form, hence status 2: a missing option, a version without its dot, a
    // date with slashes, a ninth character in an app name that holds eight. A well-formed date
    // that does not exist gives 1 instead.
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
