// stampwright on the command line: the same file as the engine, the
// dialog's messages in its order, the ELF warning.
#include <sstream>

#include "cli/stampwright_cli.h"
#include "fxe/fxe_builder.h"
#include "fxe_fixture.h"

namespace swtest {
namespace {

// Runs the command in-process through sw::run_command, with string streams in place of the
// console, and checks exit codes, messages and files. Code 0 means done, 1 a refused request and 2
// a wrong command line. A successful export is compared with the bytes yx::build_fxe gives for the
// same input, so the command and the engine cannot drift apart.
class StampwrightCli : public TempFolder {
protected:
    int run(const std::vector<std::string>& args) {
        // Cleared first, so that a test sees only the output of its latest run.
        out_.str("");
        err_.str("");
        return sw::run_command(args, out_, err_);
    }
    std::vector<std::string> args(const fs::path& image, const fs::path& icon) {
        // The target path must stay last, since a test replaces it through back(). The spaces
        // around the title are there to be trimmed.
        return {"--axf", image.string(), "--icon", icon.string(), "--title", " Game ",
                "--author", "me", "-o", (root_ / "out.fxe").string()};
    }
    std::ostringstream out_, err_;
};

TEST_F(StampwrightCli, WritesTheSameFileAsTheEngine) {
    const fs::path image = file("prog.bin", make_image(64, 16));
    ASSERT_EQ(run(args(image, icon32())), 0) << err_.str();
    EXPECT_TRUE(err_.str().empty());
    yx::FxeIcon icon;
    ASSERT_TRUE(icon.load((root_ / "icon.bmp").string()).ok());
    // The title is already trimmed here, so equal bytes also show that the command stripped the
    // spaces from its own.
    yx::FxeRequest r{image.string(), (root_ / "icon.bmp").string(), &icon, "Game", "me", ""};
    yx::FxeImage loaded;
    ASSERT_TRUE(yx::read_fxe_image(image.string(), loaded).ok());
    EXPECT_EQ(bytes(root_ / "out.fxe"), yx::build_fxe(r, loaded));
}

// A case meets the earlier checks and fails at the next one, even with later inputs missing: the
// wide icon comes without a title and is still the fault reported.
TEST_F(StampwrightCli, RefusalsInTheDialogsOrder) {
    const fs::path image = file("prog.bin", make_image(64, 16));
    const fs::path wide = file("wide.bmp", make_bmp(33, 32, 8, [](int, int) { return 0; }));
    const std::string target = (root_ / "o.fxe").string();
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"no image", {"--icon", "x.bmp", "-o", target}, "AXF 파일을 찾을 수 없습니다\n"},
        {"no icon", {"--axf", image.string(), "-o", target}, "ICON 파일을 찾을 수 없습니다\n"},
        {"icon of the wrong size", {"--axf", image.string(), "--icon", wide.string(), "-o", target},
         "아이콘 파일의 크기는 32 x 32 이어야 합니다\n"},
        {"no title", {"--axf", image.string(), "--icon", icon32().string(), "-o", target},
         "31자 이내의 타이틀을 입력해야 합니다\n"},
        {"reserved too long",
         {"--axf", image.string(), "--icon", icon32().string(), "--title", "t", "--reserved",
          "0123456789abcdef", "-o", target},
         "15자 이내의 예약 정보를 입력해야 합니다\n"},
        {"empty data region",
         {"--axf", file("empty.bin", make_image(64, 0)).string(), "--icon", icon32().string(),
          "--title", "t", "-o", target},
         "AXF 파일의 데이터 영역 길이가 0입니다\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), 1) << c.what;
        // An exact match, so a refusal prints one message and no second one.
        EXPECT_EQ(err_.str(), std::string("stampwright: ") + c.message) << c.what;
        EXPECT_FALSE(fs::exists(target)) << c.what;
    }
}

TEST_F(StampwrightCli, NeverWritesOverItsSources) {
    const fs::path image = file("prog.bin", make_image(64, 16));
    const fs::path icon = icon32();
    // Taken before the runs, as a refusal that had already truncated a source would still return
    // 1.
    const Bytes image_before = bytes(image), icon_before = bytes(icon);
    for (const fs::path& target : {image, icon}) {
        std::vector<std::string> a = args(image, icon);
        a.back() = target.string();
        EXPECT_EQ(run(a), 1) << target;
        EXPECT_NE(err_.str().find("원본 파일에는 저장할 수 없습니다"), std::string::npos) << err_.str();
    }
    EXPECT_EQ(bytes(image), image_before);
    EXPECT_EQ(bytes(icon), icon_before);
}

TEST_F(StampwrightCli, ElfIsWarnedAbout) {
    Bytes elf = make_image(64, 16);
    // Only the first header word is overwritten. The region lengths come from later words, so the
    // image still exports and the warning does not change the exit code.
    elf[0] = 0x7F, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F';
    ASSERT_EQ(run(args(file("prog.axf", elf), icon32())), 0);
    EXPECT_EQ(err_.str(), std::string("stampwright: ") + yx::kFxeElfWarning + "\n");
}

TEST_F(StampwrightCli, UsageErrors) {
    // No -o here, then an unknown option, then an option without its value.
    EXPECT_EQ(run({"--axf", "a"}), 2);
    EXPECT_EQ(run({"--bogus", "a", "-o", "x"}), 2);
    EXPECT_EQ(run({"-o"}), 2);
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out_.str().find("--axf FILE --icon ICON.bmp --title T"), std::string::npos);
}

}  // namespace
}  // namespace swtest
