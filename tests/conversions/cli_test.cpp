// The command lines of the font, sound and sound-font utilities, run
// through the command registry as main() runs them.
#include <gtest/gtest.h>

#include <cstring>

#include <unistd.h>

#include "cli/command.h"
#include "conv_support.h"
#include "music_fixtures.h"
#include "yxsound/midi_internal.h"

using conv::Bytes;

namespace {

// What one command left behind: its exit status, 0 on success, and the text it wrote to each of
// the two standard streams. Tests that expect a refusal compare err, and many print it when a
// status check fails.
struct CliRun {
    int status;
    std::string out, err;
};

// Finds the command family by name in the registry and calls its handler in this process, so no
// shell splits or expands the arguments. They start at the subcommand word, such as "export"; the
// family is not repeated in them.
CliRun run(const char* family, const std::vector<std::string>& args) {
    for (const ab::Command& c : ab::commands()) {
        if (std::strcmp(c.family, family)) continue;
        // Both captures start before the handler and are fetched after it. Fetching also ends a
        // capture, and gtest allows one capture per stream at a time, so each must be fetched
        // before the next call of run().
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = c.run(args);
        std::string out = testing::internal::GetCapturedStdout();
        return {status, out, testing::internal::GetCapturedStderr()};
    }
    // ASSERT_* cannot be used in a function that returns a value, so an unknown family records a
    // failure here and returns status -1, which also fails a caller that expects 0.
    ADD_FAILURE() << "no command family " << family;
    return {-1, {}, {}};
}

// The smallest useful MIDI file, 26 bytes: a header of length 6 with format 1, one track and
// division 0x01E0 (480), then a track of 4 bytes holding an end-of-track event at delta 0.
Bytes tiny_midi() {
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xE0,
            'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};
}

// Makes 0.2 seconds of a 440 Hz tone with sox and encodes it with lame, so both tools must be
// installed. The result is in.mp3 inside the test's folder, a name that the link test below relies
// on. The checks are EXPECT because the function returns a value.
std::string lame_mp3(const conv::TempDir& t) {
    std::string wav = t.path("in.wav"), mp3 = t.path("in.mp3");
    EXPECT_TRUE(conv::run("sox -D -n -r 44100 -b 16 -c 1 " + wav + " synth 0.2 sine 440 >/dev/null 2>&1"));
    EXPECT_TRUE(conv::run("lame --quiet -b 128 " + wav + " " + mp3));
    return mp3;
}

}  // namespace

TEST(CliFont, ExportsBinaryAndText) {
    conv::TempDir t;
    // Two glyphs of 8 by 8 pixels at one bit per pixel take 8 bytes each, which gives the 16
    // bytes.
    conv::write_bytes(t.path("f.fnt"), Bytes(16, 0xFF));
    CliRun r = run("font", {"export", "--width", "8", "--height", "8", "--count", "2", t.path("f.fnt"), "-o",
                         t.path("f.gft")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "모두 끝났습니다\n");
    Bytes out = conv::read_bytes(t.path("f.gft"));
    // An 8-byte header comes before the 16 bytes of glyphs, 24 in all; the word at offset 4 counts
    // just the bytes after the header.
    ASSERT_EQ(out.size(), 24u);
    EXPECT_EQ(conv::le32(out, 4), 16u);
    // The array in the text form is named after the target file without its extension, so eng.txt
    // gives eng.
    r = run("font", {"export", "--width", "8", "--height", "8", "--count", "1", "--text", "--foreign",
                     t.path("f.fnt"), "-o", t.path("eng.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(conv::read_text(t.path("eng.txt")).find("const unsigned char eng[] = { /* Foreign lang */"),
              std::string::npos);
}

TEST(CliFont, AppendAddsABlock) {
    conv::TempDir t;
    conv::write_bytes(t.path("f.fnt"), Bytes(8, 0));
    std::vector<std::string> args{"export", "--width", "8", "--height", "8", "--count", "1",
                                  t.path("f.fnt"), "-o", t.path("f.gft")};
    ASSERT_EQ(run("font", args).status, 0);
    // The option must stay last in the list, because pop_back() below takes it off again for the
    // third run.
    args.push_back("--append");
    ASSERT_EQ(run("font", args).status, 0);
    // One glyph makes a block of 8 header bytes and 8 glyph bytes. Appending adds a second whole
    // block with its own header, so the size goes from 16 to 32.
    EXPECT_EQ(conv::read_bytes(t.path("f.gft")).size(), 32u);
    args.pop_back();
    ASSERT_EQ(run("font", args).status, 0);  // without --append the target is replaced
    EXPECT_EQ(conv::read_bytes(t.path("f.gft")).size(), 16u);
}

TEST(CliFont, ReportsBadNumbersAndMissingSource) {
    conv::TempDir t;
    // The source is missing here as well, yet the message is about the numbers: they are checked
    // before the source is looked for.
    CliRun r = run("font", {"export", "--width", "x", "--height", "8", "--count", "1", t.path("none.fnt"), "-o",
                         t.path("o.gft")});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, "assetbench: 자소의 Width, Height, 수 중 부적절합 값이 있습니다\n");
    r = run("font", {"export", "--width", "8", "--height", "8", "--count", "1", t.path("none.fnt"), "-o",
                     t.path("o.gft")});
    EXPECT_EQ(r.err, "assetbench: " + t.path("none.fnt") + ": 파일을 찾을 수 없습니다\n");
    EXPECT_NE(run("font", {"export", t.path("none.fnt")}).status, 0);
}

TEST(CliSound, InfoPrintsTheListLines) {
    conv::TempDir t;
    conv::write_bytes(t.path("a.mid"), tiny_midi());
    CliRun r = run("sound", {"info", t.path("a.mid")});
    EXPECT_EQ(r.status, 0);
    // The last figure is the division word of the MIDI header, 480 in tiny_midi(), printed as it
    // stands.
    EXPECT_EQ(r.out, "Midi Format 1\nTrack Number : 1\nBeat Per Minute : 480\n");
    // Eight data bytes behind a 44-byte header give the file size of 52 that is expected below.
    conv::write_bytes(t.path("a.wav"), conv::make_wav(2, 22050, 16, Bytes(8, 0)));
    r = run("sound", {"info", t.path("a.wav")});
    EXPECT_EQ(r.out, "File Size : 52\nWAVE_FORMAT_PCM 데이터\nChannel : STEREO\nSample Rate = 22050\n"
                     "BitPerSample = 16\n");
}

// One file that "info" must refuse. The label becomes part of the gtest name, so it must be unique
// and hold just letters, digits and underscores. The err text leaves out the program prefix and
// the line end, which the test adds.
struct InfoErrorCase {
    const char* label;
    const char* name;
    Bytes bytes;
    const char* err;
};

class CliSoundInfoErrors : public ::testing::TestWithParam<InfoErrorCase> {};

TEST_P(CliSoundInfoErrors, FailWithTheMessage) {
    conv::TempDir t;
    conv::write_bytes(t.path(GetParam().name), GetParam().bytes);
    CliRun r = run("sound", {"info", t.path(GetParam().name)});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, std::string("assetbench: ") + GetParam().err + "\n");
}

// The extension decides which reader gives the message, and a.MID shows that its case does not
// matter. The bad MIDI bytes are longer than a 14-byte header, so it is their content that is
// refused and not their length.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliSoundInfoErrors,
    ::testing::Values(InfoErrorCase{"unknown_kind", "a.ogg", {1}, "알 수 없는 형식의 파일입니다"},
                      InfoErrorCase{"bad_mp3", "a.mp3", Bytes(10, 0), "MP3 파일 형식이 잘못되었습니다"},
                      InfoErrorCase{"bad_midi", "a.MID", Bytes(20, 1), "인식할 수 없는 미디 파일입니다"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CliSound, ExportByMedium) {
    conv::TempDir t;
    conv::write_bytes(t.path("a.mid"), tiny_midi());
    ASSERT_EQ(run("sound", {"export", t.path("a.mid"), "-o", t.path("card.sbg")}).status, 0);
    // Without --medium the file is converted: the mark, a little-endian length of 2, then a
    // closing delta of 1 and the end byte 0xFF.
    EXPECT_EQ(conv::read_bytes(t.path("card.sbg")), (Bytes{'s', 'b', 'g', ' ', 2, 0, 0, 0, 1, 0xFF}));
    ASSERT_EQ(run("sound", {"export", "--medium", "virtual", t.path("a.mid"), "-o", t.path("virt.sbg")}).status, 0);
    // The virtual medium copies the MIDI file unchanged behind 12 bytes: the mark, a length and
    // the file's own size. With tiny_midi() that makes 12 + 26 = 38.
    EXPECT_EQ(conv::read_bytes(t.path("virt.sbg")).size(), 12 + tiny_midi().size());
    EXPECT_NE(run("sound", {"export", "--medium", "disk", t.path("a.mid"), "-o", t.path("x.sbg")}).status, 0);
}

TEST(CliSound, ExportNameRule) {
    conv::TempDir t;
    conv::write_bytes(t.path("a.mid"), tiny_midi());
    // The limit applies to the name without folder and extension: "ninechars" has nine characters
    // and is refused, "eightchr" has eight and passes.
    CliRun r = run("sound", {"export", t.path("a.mid"), "-o", t.path("ninechars.sbg")});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, "assetbench: Export 이름은 8자를 넘을 수 없습니다\n");
    // The refusal must come before the target is created, so no empty file may be left.
    EXPECT_FALSE(conv::exists(t.path("ninechars.sbg")));
    EXPECT_EQ(run("sound", {"export", t.path("a.mid"), "-o", t.path("eightchr.sbg")}).status, 0);
    // Characters are counted, not bytes: six Korean ones fit, nine do not.
    EXPECT_EQ(run("sound", {"export", t.path("a.mid"), "-o", t.path("사운드효과음.sbg")}).status, 0);
    r = run("sound", {"export", t.path("a.mid"), "-o", t.path("가나다라마바사아자.sbg")});
    EXPECT_EQ(r.err, "assetbench: Export 이름은 8자를 넘을 수 없습니다\n");
}

// A named source that is not there says so, for every kind.
TEST(CliSound, MissingSourceIsNotFound) {
    conv::TempDir t;
    for (const char* name : {"none.wav", "none.mid", "none.mp3"}) {
        for (const char* command : {"info", "export"}) {
            std::vector<std::string> words = {command, t.path(name)};
            // Only "export" takes a target; "info" is run with the source alone.
            if (std::string(command) == "export") words.insert(words.end(), {"-o", t.path("out.x")});
            CliRun r = run("sound", words);
            EXPECT_NE(r.status, 0) << name << " " << command;
            EXPECT_NE(r.err.find("파일을 찾을 수 없습니다"), std::string::npos) << name << " " << command << ": " << r.err;
            // A missing source must be noticed before the target is opened, or an empty output
            // would remain.
            EXPECT_FALSE(conv::exists(t.path("out.x")));
        }
    }
}

TEST(CliSound, TitleOnlyForMp3) {
    conv::TempDir t;
    conv::write_bytes(t.path("a.mid"), tiny_midi());
    // The MIDI source is valid, so the title option alone causes the refusal.
    CliRun r = run("sound", {"export", "--title", "x", t.path("a.mid"), "-o", t.path("a.sbg")});
    EXPECT_EQ(r.err, "assetbench: MP3 파일 이외에는 정보를 변경할 수 없습니다\n");
}

TEST(CliSound, Mp3TitleAndArtistGoIntoTheExport) {
    conv::TempDir t;
    std::string mp3 = lame_mp3(t);
    // The title is given with a blank on either side, and the bytes checked below hold none: the
    // blanks are trimmed before the text is stored.
    CliRun r = run("sound", {"export", "--title", " 노래 ", "--artist", "Band", mp3, "-o", t.path("s.smp")});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes out = conv::read_bytes(t.path("s.smp"));
    // Guards the fixed offsets read below, the title at 16 and the artist at 48; a shorter output
    // would be read past its end.
    ASSERT_GE(out.size(), 132u);
    // The title is stored in the console's encoding: 노래 is B3 EB B7 A1.
    EXPECT_EQ(Bytes(out.begin() + 16, out.begin() + 21), (Bytes{0xB3, 0xEB, 0xB7, 0xA1, 0x00}));
    EXPECT_STREQ(reinterpret_cast<const char*>(&out[48]), "Band");
    // One letter over the limit of 30.
    r = run("sound", {"export", "--artist", std::string(31, 'a'), mp3, "-o", t.path("s.smp")});
    EXPECT_EQ(r.err, "assetbench: 연주자의 길이는 30자를 초과할 수 없습니다\n");
}

TEST(CliSound, Mp3TagTextNotGivenIsKept) {
    conv::TempDir t;
    std::string mp3 = lame_mp3(t);
    // An ID3 v1 tag whose artist is 가수 in the console's encoding.
    Bytes tag(128, 0);
    // Copying 7 characters leaves out the literal's closing zero: three for the "TAG" mark and
    // four for the title, which starts at offset 3.
    const char head[] = "TAGSong";
    std::copy(head, head + 7, tag.begin());
    const uint8_t artist[] = {0xB0, 0xA1, 0xBC, 0xF6};
    // An ID3 v1 title takes 30 bytes after the 3-byte mark, so the artist starts at 33.
    std::copy(artist, artist + 4, tag.begin() + 33);
    Bytes b = conv::read_bytes(mp3);
    // Readers look for an ID3 v1 tag in the last 128 bytes of the file, so it has to be added
    // behind the audio data.
    b.insert(b.end(), tag.begin(), tag.end());
    conv::write_bytes(mp3, b);
    CliRun r = run("sound", {"info", mp3});
    // The tag's bytes are turned into UTF-8 for printing, while the export below keeps them in the
    // console's encoding.
    EXPECT_NE(r.out.find("Artist = 가수\n"), std::string::npos) << r.out;
    // Just the title is replaced; the artist has to come from the tag in the source.
    r = run("sound", {"export", "--title", "New", mp3, "-o", t.path("s.smp")});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes out = conv::read_bytes(t.path("s.smp"));
    EXPECT_STREQ(reinterpret_cast<const char*>(&out[16]), "New");
    EXPECT_EQ(Bytes(out.begin() + 48, out.begin() + 53), (Bytes{0xB0, 0xA1, 0xBC, 0xF6, 0}));
}

TEST(CliSound, Mp3TextFormIsText) {
    conv::TempDir t;
    std::string mp3 = lame_mp3(t);
    ASSERT_EQ(run("sound", {"export", "--text", mp3, "-o", t.path("song.txt")}).status, 0);
    std::string text = conv::read_text(t.path("song.txt"));
    // rfind() with position 0 matches at the very start or not at all. The four values spell the
    // mark "smp ".
    EXPECT_EQ(text.rfind("const unsigned char song[] = {\r\n0x73, 0x6D, 0x70, 0x20, ", 0), 0u);
    // Every character must be printable ASCII or part of a line end. ASSERT stops at the first bad
    // one instead of reporting thousands.
    for (char c : text) ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F));
}

TEST(CliSound, WavOfUnsupportedBitsFails) {
    conv::TempDir t;
    // Six bytes are two whole mono samples of 24 bits, so the sample width is the reason for the
    // refusal and not a cut sample.
    conv::write_bytes(t.path("a.wav"), conv::make_wav(1, 8000, 24, Bytes(6, 0)));
    CliRun r = run("sound", {"export", t.path("a.wav"), "-o", t.path("a.sef")});
    // The general message and its detail are printed as two lines, each with the program prefix.
    EXPECT_EQ(r.err, "assetbench: 알 수 없는 형식의 WAV 파일입니다\n"
                     "assetbench: 24비트 샘플은 지원하지 않습니다 (8비트와 16비트 샘플을 변환합니다)\n");
    EXPECT_FALSE(conv::exists(t.path("a.sef")));
    // The info names the same refusal instead of calling the file good.
    r = run("sound", {"info", t.path("a.wav")});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("24비트 샘플은 지원하지 않습니다"), std::string::npos) << r.err;
}

TEST(CliSoundFont, BuildsIntoTheDataFolder) {
    conv::TempDir t;
    // The script fills the folder with the samples that the build reads, so the build has to come
    // after it.
    ASSERT_TRUE(conv::run("sh " + conv::source_dir() + "/scripts/make_sfont_samples.sh " + t.dir()));
    CliRun r = run("soundfont", {"build", "--data", t.dir()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, t.path("test.wgmf") + ": 모두 끝났습니다\n" + t.path("test.gmf") + ": 모두 끝났습니다\n");
    EXPECT_TRUE(conv::exists(t.path("test.gmf")));
    // With one sample gone the build must fail and name the file it misses.
    std::remove(t.path("sine_4_0.wav").c_str());
    r = run("soundfont", {"build", "--data", t.dir()});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("sine_4_0.wav"), std::string::npos);
    r = run("soundfont", {"build", "--data", t.path("absent")});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("폴더가 존재하지 않습니다"), std::string::npos);
}

// Without --data the sine build works from any folder: it makes
// data/sfont_res there and takes the kit's own sine samples.
TEST(CliSoundFont, BuildsTheSineFontFromAnyFolder) {
    conv::TempDir t;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The working folder belongs to the whole process. Until it is set back, results are just
    // collected in variables: a failing ASSERT in between would return and leave later tests in a
    // folder that is about to be deleted.
    ASSERT_EQ(chdir(t.dir().c_str()), 0);
    CliRun r = run("soundfont", {"build"});
    Bytes gmf = conv::read_bytes("data/sfont_res/test.gmf");
    bool editing = conv::exists("data/sfont_res/test.wgmf");
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(editing);
    MidiFont f;
    // The check has to pass before the preset count and the byte at offset 12 are looked at, as a
    // build that failed leaves gmf too short to index.
    ASSERT_EQ(midi_font_check(gmf.data(), (uint32_t)gmf.size(), &f), 0);
    EXPECT_EQ(f.presets, 1u);
    EXPECT_EQ(gmf[12], 12);  // twelve samples
    // remove() deletes a folder only when it is empty, so the files go first and then the folders
    // from the inside out.
    std::remove(t.path("data/sfont_res/test.gmf").c_str());
    std::remove(t.path("data/sfont_res/test.wgmf").c_str());
    std::remove(t.path("data/sfont_res").c_str());
    std::remove(t.path("data").c_str());
}

TEST(CliSoundFont, BuildsFromASoundFont2File) {
    conv::TempDir t;
    conv::write_bytes(t.path("sine.sf2"), music::sine_sf2(0.1));
    // A RIFF header of the right form type with no chunks behind it: it passes a look at the first
    // bytes but holds no sound font.
    conv::write_bytes(t.path("bad.sf2"), {'R', 'I', 'F', 'F', 4, 0, 0, 0, 's', 'f', 'b', 'k'});
    // A case that should succeed must have its target at args[4], where the loop reads it. An
    // empty err means that the error text is not compared, just the status.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool ok;
        std::string err;
    } cases[] = {
        {"all presets", {"build", "--sf2", t.path("sine.sf2"), "-o", t.path("a.gmf")}, true, ""},
        {"the one preset", {"build", "--sf2", t.path("sine.sf2"), "-o", t.path("b.gmf"), "--preset", "0:0"}, true, ""},
        {"a preset it lacks", {"build", "--sf2", t.path("sine.sf2"), "-o", t.path("c.gmf"), "--preset", "0:5"}, false,
         "assetbench: 고른 프리셋이 SoundFont 2 파일에 없습니다\n"},
        {"not a SoundFont", {"build", "--sf2", t.path("bad.sf2"), "-o", t.path("d.gmf")}, false,
         "assetbench: " + t.path("bad.sf2") + "\nassetbench: SoundFont 2 파일이 아니거나 손상되었습니다\n"},
        {"a preset that is no BANK:PROGRAM", {"build", "--sf2", t.path("sine.sf2"), "-o", t.path("e.gmf"), "--preset", "x"},
         false, ""},
        {"no output", {"build", "--sf2", t.path("sine.sf2")}, false, ""},
    };
    for (const Case& c : cases) {
        CliRun r = run("soundfont", c.args);
        EXPECT_EQ(r.status == 0, c.ok) << c.name << ": " << r.err;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err) << c.name;
        }
        // Must come before args[4] is read: the case without an output has three arguments.
        if (!c.ok) continue;
        const std::string out = c.args[4];
        Bytes gmf = conv::read_bytes(out);
        MidiFont f;
        EXPECT_EQ(midi_font_check(gmf.data(), (uint32_t)gmf.size(), &f), 0) << c.name;
        EXPECT_EQ(f.presets, 1u) << c.name;
        // The build also writes an editing file beside the target. Cutting the 4 characters of
        // ".gmf" and adding ".wgmf" turns a.gmf into a.wgmf.
        Bytes wgmf = conv::read_bytes(out.substr(0, out.size() - 4) + ".wgmf");
        EXPECT_EQ(std::string(wgmf.begin(), wgmf.begin() + 4), "yxmf") << c.name;
        // Just the .gmf is reported here, unlike the sine build, which prints a line for both
        // files.
        EXPECT_EQ(r.out, out + ": 모두 끝났습니다\n") << c.name;
        std::remove(out.c_str());
        std::remove((out.substr(0, out.size() - 4) + ".wgmf").c_str());
    }
    for (const char* left : {"c.gmf", "d.gmf", "e.gmf"}) EXPECT_FALSE(conv::exists(t.path(left))) << left;
    std::remove(t.path("sine.sf2").c_str());
    std::remove(t.path("bad.sf2").c_str());
}

// An export whose target is its own source, by name or through a symbolic
// link, is refused and leaves the source as it was.
TEST(CliExports, NeverWriteOverTheirSource) {
    conv::TempDir t;
    conv::write_bytes(t.path("c.wav"), conv::make_wav(1, 8000, 16, Bytes(40, 3)));
    conv::write_bytes(t.path("c.mid"), tiny_midi());
    conv::write_bytes(t.path("c.fnt"), Bytes(16, 0x5A));
    const std::string mp3 = lame_mp3(t);
    // The links hold bare names, which resolve in the folder of the link itself, and in.mp3 is the
    // name lame_mp3() gives its result.
    ASSERT_TRUE(conv::run("cd " + t.dir() + " && ln -s in.mp3 l.mp3 && ln -s c.wav l.wav && ln -s c.fnt l.fnt"));
    // source is the file that must stay unchanged. It is kept apart from the arguments because the
    // target may be a link with another name. The options are otherwise valid, so that nothing but
    // the target can be refused.
    const struct {
        const char* family;
        std::vector<std::string> args;
        std::string source;
    } cases[] = {
        {"sound", {"export", mp3, "-o", mp3}, mp3},
        {"sound", {"export", mp3, "-o", t.path("l.mp3")}, mp3},
        {"sound", {"export", t.path("c.wav"), "-o", t.path("c.wav")}, t.path("c.wav")},
        {"sound", {"export", "--text", t.path("c.wav"), "-o", t.path("l.wav")}, t.path("c.wav")},
        {"sound", {"export", t.path("c.mid"), "-o", t.path("c.mid")}, t.path("c.mid")},
        {"font", {"export", "--width", "8", "--height", "8", "--count", "2", t.path("c.fnt"), "-o", t.path("c.fnt")},
         t.path("c.fnt")},
        {"font", {"export", "--width", "8", "--height", "8", "--count", "2", "--append", t.path("c.fnt"), "-o",
                  t.path("l.fnt")}, t.path("c.fnt")},
    };
    for (const auto& c : cases) {
        // Read again for each case, since several cases share one source.
        const Bytes before = conv::read_bytes(c.source);
        CliRun r = run(c.family, c.args);
        EXPECT_EQ(r.status, 1) << c.args.back();
        EXPECT_NE(r.err.find("원본 파일에는 저장할 수 없습니다"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(conv::read_bytes(c.source), before) << c.args.back();
    }
}

// A target that is a symbolic link to another file is written where the
// link leads; the link stays.
TEST(CliExports, WriteThroughALinkedTarget) {
    conv::TempDir t;
    conv::write_bytes(t.path("c.wav"), conv::make_wav(1, 8000, 16, {1, 2}));
    // The single old byte must be gone afterwards, which shows that the file behind the link was
    // replaced and not added to.
    conv::write_bytes(t.path("old.sef"), Bytes{9});
    ASSERT_TRUE(conv::run("cd " + t.dir() + " && ln -s old.sef s.sef"));
    ASSERT_EQ(run("sound", {"export", t.path("c.wav"), "-o", t.path("s.sef")}).status, 0);
    // "test -L" is true only for a symbolic link, so this fails if the export puts a plain file in
    // the link's place.
    EXPECT_TRUE(conv::run("test -L " + t.path("s.sef")));
    // The two data bytes are one 16-bit sample, 0x0201. It is stored with its top bit flipped, as
    // 0x8201, low byte first: 01 82.
    EXPECT_EQ(conv::read_bytes(t.path("old.sef")), (Bytes{'s', 'e', 'f', ' ', 2, 0, 0, 0, 1, 0x82}));
}

TEST(CliExports, TextArraysAreCIdentifiers) {
    conv::TempDir t;
    conv::write_bytes(t.path("c.wav"), conv::make_wav(1, 8000, 16, {1, 2}));
    conv::write_bytes(t.path("c.fnt"), Bytes(8, 0));
    ASSERT_EQ(run("sound", {"export", "--text", t.path("c.wav"), "-o", t.path("9bad-nm.txt")}).status, 0);
    // A leading digit gets an underscore in front and the hyphen becomes one, so 9bad-nm gives
    // _9bad_nm. The [1] counts 16-bit samples, not bytes.
    EXPECT_EQ(conv::read_text(t.path("9bad-nm.txt")).rfind("const unsigned short _9bad_nm[1] = {", 0), 0u);
    ASSERT_EQ(run("font", {"export", "--width", "8", "--height", "8", "--count", "1", "--text", t.path("c.fnt"), "-o",
                           t.path("9 bad-name.txt")})
                  .status,
              0);
    // The blank is replaced as well. This name has ten characters, so the limit of eight on sound
    // exports does not hold for fonts.
    EXPECT_NE(conv::read_text(t.path("9 bad-name.txt")).find("const unsigned char _9_bad_name[] = {"),
              std::string::npos);
}
