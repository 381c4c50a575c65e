// "assetbench card ... --serial DEVICE" against yxconsole: the same output
// and exit status as the --image forms on the same card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>

#include "serial_fixture.h"
#include "yxstdio.h"

namespace {

using namespace cardtest;

// What one run of a program left behind. The texts are copied into strings, so a Result stays good
// after the next run overwrites the files they were read from.
struct Result {
    // -1 when the shell could not be started or did not exit normally, a value that matches none
    // of the expected 0, 1 and 2.
    int status;
    std::string out, err;
};

// Wraps a word in single quotes so that the shell passes it on untouched, which the backslash in
// yx:\game and the blank or brackets in some file names need. A single quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Result assetbench(const std::string& dir, const std::vector<std::string>& words) {
    std::string cmd = quote(binary_dir() + "/bin/assetbench");
    for (const std::string& w : words) cmd += " " + quote(w);
    cmd += " >" + quote(dir + "/out.txt") + " 2>" + quote(dir + "/err.txt");
    // std::system gives a wait status, not the exit status, so it has to be decoded before it can
    // be compared.
    const int rc = std::system(cmd.c_str());
    auto text = [&](const char* f) {
        Bytes b = read_file(dir + "/" + f);
        return std::string(b.begin(), b.end());
    };
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, text("out.txt"), text("err.txt")};
}

// Goes through unsigned char because tolower is undefined for negative values, which UTF-8 bytes
// above 0x7F would be where char is signed.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

// Two cards formatted with the same arguments, one served by a running console and one used
// directly as a file. Tests send the same subcommands to both, so a difference in the results
// comes from the medium.
class CardCliSerial : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_dir();
        // The first card is moved to serial.smc before the second is made, so the two stay
        // separate files even if the helper reuses a name within a directory. The console starts
        // last, on the new path.
        serial_image_ = formatted_image(dir_, 4);
        ::rename(serial_image_.c_str(), (dir_ + "/serial.smc").c_str());
        serial_image_ = dir_ + "/serial.smc";
        image_ = formatted_image(dir_, 4);
        console_ = std::make_unique<Console>(serial_image_);
    }
    // The same subcommand on both media.
    std::pair<Result, Result> both(const std::string& sub, const std::vector<std::string>& rest) {
        std::vector<std::string> s{"card", sub, "--serial", console_->device()};
        std::vector<std::string> i{"card", sub, "--image", image_};
        s.insert(s.end(), rest.begin(), rest.end());
        i.insert(i.end(), rest.begin(), rest.end());
        // Braced initialisers are evaluated from left to right: the serial run comes first, and
        // its texts are read before the image run overwrites the two output files.
        return {assetbench(dir_, s), assetbench(dir_, i)};
    }
    std::string dir_, serial_image_, image_;
    std::unique_ptr<Console> console_;
};

TEST_F(CardCliSerial, DirectoriesAndTreeMatchTheImageForms) {
    // The parent comes first, since demo can only be made inside an existing game.
    for (const char* p : {"yx:\\game", "yx:\\game\\demo"}) {
        auto [s, i] = both("mkdir", {p});
        EXPECT_EQ(s.status, 0) << s.err;
        EXPECT_EQ(s.status, i.status);
        EXPECT_EQ(s.out, i.out);
    }
    auto [again, again_img] = both("mkdir", {"yx:\\game"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.status, again_img.status);
    EXPECT_NE(again.err.find("지정한 경로는 이미 존재합니다"), std::string::npos) << again.err;

    auto [tree, tree_img] = both("tree", {});
    EXPECT_EQ(tree.status, 0);
    EXPECT_EQ(tree.out, "yx:\\\nyx:\\game\\\nyx:\\game\\demo\\\n");
    // The serial tree arrives in lower case while the image form may show capitals, so only the
    // image side is folded.
    EXPECT_EQ(tree.out, lower(tree_img.out));

    // game still holds demo here, so success means that a directory goes together with what is
    // below it.
    auto [rm, rm_img] = both("rmdir", {"yx:\\game"});
    EXPECT_EQ(rm.status, 0);
    EXPECT_EQ(rm.out, rm_img.out);
    auto [rm2, rm2_img] = both("rmdir", {"yx:\\game"});
    EXPECT_EQ(rm2.status, 1);
    EXPECT_EQ(rm2.status, rm2_img.status);
}

// The Hanja stored as 0xE5 0xA1, in UTF-8: a name that begins with it has
// the deleted-entry byte first on the card.
std::string hanja_e5a1() {
    const unsigned u = sm_ConvertCharToUnicode(0xE5, 0xA1);
    // The three-byte UTF-8 form, right for code points from 0x0800 to 0xFFFF: 4, 6 and 6 bits
    // behind the marks 0xE0, 0x80 and 0x80. U+4E00, for example, gives E4 B8 80.
    return {static_cast<char>(0xE0 | u >> 12), static_cast<char>(0x80 | (u >> 6 & 0x3F)),
            static_cast<char>(0x80 | (u & 0x3F))};
}

// One rule for names on both media: put --image and put --serial store a
// PC name alike (in the same KS C 5601 bytes, lengths counted as the card
// stores them) or refuse it alike, and it lists back as typed.
TEST_F(CardCliSerial, NamesFollowOneRuleOnBothMedia) {
    struct Case {
        std::string pc;
        const char* card;  // nullptr: refused
    } cases[] = {
        {"그림.bmp", "\xB1\xD7\xB8\xB2.BMP"},
        {"가가가.txt", "\xB0\xA1\xB0\xA1\xB0\xA1.TXT"},
        {"그림파일.bmp", "\xB1\xD7\xB8\xB2\xC6\xC4\xC0\xCF.BMP"},  // 8 characters, 12 card bytes
        {hanja_e5a1() + "x.dat", "\xE5\xA1X.DAT"},
        {"~ok!.a", "~OK!.A"},
        {"그림파일그.bmp", nullptr},  // five syllables: 10 bytes before the dot
        {"x+y.txt", nullptr},
        {"a[1].txt", nullptr},
        {"a b.txt", nullptr},
        {"caf\xC3\xA9.txt", nullptr},  // é has no KS C 5601 form
        {"\xB1\xD7.bin", nullptr},      // raw card bytes are not a PC name
    };
    // Ends up with six names: the five accepted files of the table and the directory made after
    // the loop.
    std::vector<std::string> stored;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pc);
        write_file(dir_ + "/" + c.pc, pattern(10, 1));
        auto [s, i] = both("put", {"yx:\\", dir_ + "/" + c.pc});
        // The table alone fixes the serial status, and the image status is then held to the serial
        // one, so a case cannot pass on one medium only.
        EXPECT_EQ(s.status, c.card ? 0 : 1) << s.err;
        EXPECT_EQ(i.status, s.status) << i.err;
        if (c.card) stored.push_back(c.card);
    }
    auto [mk, mk_img] = both("mkdir", {"yx:\\가가"});
    EXPECT_EQ(mk.status, 0) << mk.err;
    EXPECT_EQ(mk_img.status, 0) << mk_img.err;
    auto [tree, tree_img] = both("tree", {});
    // tree lists directories, so the files already stored in the root do not show.
    EXPECT_EQ(tree.out, "yx:\\\nyx:\\가가\\\n");
    EXPECT_EQ(tree.out, tree_img.out);
    stored.push_back("\xB0\xA1\xB0\xA1");
    // The console has to be stopped before its image is read directly; from here on the serial
    // card is used as a plain file.
    console_->stop();
    // Both lists are sorted because the test asks which names are stored, not in which order their
    // entries lie.
    std::sort(stored.begin(), stored.end());
    for (const std::string& image : {serial_image_, image_}) {
        std::vector<std::string> names = card_names(image, "yx:\\");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, stored) << image;
    }
    const Result ls = assetbench(dir_, {"card", "ls", "--image", serial_image_, "yx:\\"});
    // The leading blank and the line end pin the whole name, so a longer name that merely ends the
    // same way does not match.
    for (const char* shown : {" 그림.BMP\n", " 그림파일.BMP\n", " 가가가.TXT\n"})
        EXPECT_NE(ls.out.find(shown), std::string::npos) << shown << " in " << ls.out;
}

TEST_F(CardCliSerial, PutStoresFilesAndRefusesASecondPut) {
    // Larger than two blocks of 32768 bytes, so the file has to be put together again from several
    // blocks.
    const Bytes a = pattern(70000, 1);
    write_file(dir_ + "/a.yxg", a);
    write_file(dir_ + "/b.sef", pattern(3, 2));
    auto [s, i] = both("put", {"yx:\\", dir_ + "/a.yxg", dir_ + "/b.sef"});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, i.out);
    auto [again, again_img] = both("put", {"yx:\\", dir_ + "/a.yxg"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again_img.status, 1);
    EXPECT_NE(again.err.find("파일을 전송하는 도중 오류가 발생했습니다"), std::string::npos);
    console_->stop();
    Bytes back;
    // Read after the refused second put, so this also shows that the refusal left the first copy
    // whole.
    ASSERT_TRUE(card_file(serial_image_, "yx:\\a.yxg", back));
    EXPECT_EQ(back, a);
}

TEST_F(CardCliSerial, FormatAndRefusedForms) {
    // A console started without --allow-format refuses, and says why.
    Result f = assetbench(dir_, {"card", "format", "--serial", console_->device()});
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.err, "assetbench: 포맷 도중 오류가 발생했습니다\nassetbench: YX40가 포맷 요청을 거부했습니다 "
                     "(the console refused to format the card)\n");
    // The old console must be gone before another opens the same image. Assigning alone would not
    // do: the new one is constructed before the assignment destroys the old.
    console_.reset();
    console_ = std::make_unique<Console>(serial_image_, 10000, std::vector<std::string>{"--allow-format"});
    f = assetbench(dir_, {"card", "format", "--serial", console_->device()});
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.out, "포맷을 완료 했습니다\n");
    // The same ls words work with --image; over the serial line this subcommand fails with status
    // 1.
    EXPECT_EQ(assetbench(dir_, {"card", "ls", "--serial", console_->device(), "yx:\\"}).status, 1);
    EXPECT_EQ(assetbench(dir_, {"card", "tree", "--serial", "/nonexistent/tty"}).status, 1);
    EXPECT_EQ(assetbench(dir_, {"card", "mkdir", "--serial", console_->device(), "c:\\x"}).err,
              "assetbench: ROOT 경로는 'yx:'로 시작합니다\n");
}

TEST_F(CardCliSerial, PutChecksTheListBeforeSendingAnything) {
    write_file(dir_ + "/abcdefghi.txt", pattern(10, 1));  // 13 characters
    write_file(dir_ + "/a b.yxg", pattern(10, 2));        // not a name the card holds as given
    write_file(dir_ + "/a.yxg", pattern(10, 3));
    ::mkdir((dir_ + "/sub").c_str(), 0755);
    // Differs from a.yxg in directory and case only, so on the card both would be A.YXG.
    write_file(dir_ + "/sub/A.YXG", pattern(10, 4));
    struct Case {
        std::vector<std::string> files;
        std::string error;
    };
    // In three of the four lists a good file comes first. It would already be on the card if names
    // were checked one at a time while sending.
    const Case cases[] = {
        {{dir_ + "/a.yxg", dir_ + "/abcdefghi.txt"}, "assetbench: abcdefghi.txt: 파일 이름은 12자를 넘을 수 없습니다\n"},
        {{dir_ + "/a b.yxg"}, "assetbench: " + dir_ + "/a b.yxg\nassetbench: 파일을 전송하는 도중 오류가 발생했습니다 (a b.yxg: a card name cannot hold blanks, control characters or \" * + , / : ; < = > ? [ \\ ] |)\n"},
        {{dir_ + "/a.yxg", dir_ + "/a.yxg"}, "assetbench: " + dir_ + "/a.yxg: 이미 열려있는 파일입니다\n"},
        {{dir_ + "/a.yxg", dir_ + "/sub/A.YXG"}, "assetbench: " + dir_ + "/sub/A.YXG: 이미 열려있는 파일입니다\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> words{"card", "put", "--serial", console_->device(), "yx:\\"};
        words.insert(words.end(), c.files.begin(), c.files.end());
        const Result r = assetbench(dir_, words);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
    }
    console_->stop();
    EXPECT_TRUE(card_names(serial_image_, "yx:\\").empty());  // nothing was sent
}

TEST_F(CardCliSerial, PutShowsALinePerFileAndTheConsolesReason) {
    write_file(dir_ + "/a.yxg", pattern(70000, 1));
    write_file(dir_ + "/b.sef", pattern(3, 2));
    const Result r =
        assetbench(dir_, {"card", "put", "--serial", console_->device(), "yx:\\", dir_ + "/a.yxg", dir_ + "/b.sef"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The progress lines go to the error stream even when all is well, so an empty error text is
    // no sign of success here.
    EXPECT_EQ(r.err, "sending yx:\\a.yxg (70000 bytes)\nsending yx:\\b.sef (3 bytes)\n");
    // The sending line comes before the refusal because the console learns the file name only once
    // the transfer has begun.
    const Result again = assetbench(dir_, {"card", "put", "--serial", console_->device(), "yx:\\", dir_ + "/b.sef"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "sending yx:\\b.sef (3 bytes)\nassetbench: " + dir_ +
                             "/b.sef\nassetbench: 파일을 전송하는 도중 오류가 발생했습니다 (the card already holds this file)\n");
}

TEST_F(CardCliSerial, SpeedsOfTheSettingsDialogOnly) {
    const Result ok = assetbench(dir_, {"card", "tree", "--serial", console_->device(), "--baud", "14400"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    const Result bad = assetbench(dir_, {"card", "tree", "--serial", console_->device(), "--baud", "230400"});
    EXPECT_EQ(bad.status, 2);  // a wrong command line
    EXPECT_EQ(bad.err, "assetbench: bad baud rate '230400' (2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200)\n");
}

TEST(YxconsoleCommandLine, HelpAndUsage) {
    const std::string dir = temp_dir();
    // Unlike assetbench above, args goes to the shell unquoted, so one string can hold several
    // words; a value with a blank or a backslash in it would need its own quotes.
    auto run = [&](const std::string& args) {
        const std::string cmd = quote(binary_dir() + "/bin/yxconsole") + " " + args + " >" + quote(dir + "/out.txt") +
                                " 2>" + quote(dir + "/err.txt");
        const int rc = std::system(cmd.c_str());
        const Bytes out = read_file(dir + "/out.txt"), err = read_file(dir + "/err.txt");
        return Result{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, std::string(out.begin(), out.end()),
                      std::string(err.begin(), err.end())};
    };
    const Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, which makes this a test for a prefix.
    EXPECT_EQ(help.out.rfind("usage: yxconsole --image FILE.smc", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200"), std::string::npos);
    EXPECT_TRUE(help.err.empty());
    // An option without its value: the usage text now goes to the error stream with status 2,
    // where --help sends it to the output with status 0.
    const Result wrong = run("--image");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.out.empty());
    EXPECT_EQ(wrong.err.rfind("usage: yxconsole", 0), 0u);
    // No x.smc is created for this, yet the message speaks of the speed alone.
    const Result speed = run("--image x.smc --device /dev/null --baud 230400");
    EXPECT_EQ(speed.status, 2);
    EXPECT_EQ(speed.err, "yxconsole: unsupported baud rate 230400 (2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200)\n");
}

TEST(CardCliSerialLink, FixedLinkNamesTheConsoleLine) {
    const std::string dir = temp_dir();
    const std::string link = dir + "/yx40";
    {
        // The inner block ends the console's life before the link is looked for again below.
        Console console(formatted_image(dir), 10000, {"--link", link});
        const Result r = assetbench(dir, {"card", "tree", "--serial", link});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "yx:\\\n");
    }
    struct stat st{};
    // lstat looks at the link itself. stat would follow it and also fail on a link left behind
    // that points to a vanished terminal, hiding the very thing tested.
    EXPECT_NE(::lstat(link.c_str(), &st), 0);  // removed when the console was stopped
}

}  // namespace
