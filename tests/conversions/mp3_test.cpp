/*
 * Checks how MP3 files are measured, described and exported as ".smp" data. Real streams are made
 * with the command-line tools sox and lame, which must be installed, while odd headers and ID3v2
 * tags are built byte by byte. Each export test first has the inspection fill an Mp3Info, may then
 * edit its texts, and hands it to the export along with the source path. Expected sizes are
 * derived from the MPEG frame length rules, so most tests need no stored sample files. Output goes
 * to a temporary directory owned by the test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "conv_support.h"
#include "sound/mp3.h"

using namespace yx;
using namespace yx::sound;
using conv::Bytes;

namespace {

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo, ID3 v1 tag.
std::string tagged_mp3(const conv::TempDir& t) {
    // EXPECT is used because gtest's ASSERT macros only work in functions returning void. A failed
    // tool run is recorded here, and the caller's ASSERT on the inspection then stops the test.
    std::string wav = t.path("in.wav"), mp3 = t.path("tagged.mp3");
    EXPECT_TRUE(conv::run("sox -D -n -r 44100 -b 16 -c 2 " + wav + " synth 1 sine 440 >/dev/null 2>&1"));
    EXPECT_TRUE(conv::run("lame --quiet -b 128 --cbr --id3v1-only --tt 'My Title' --ta Artist --tl Album "
                          "--tg Rock " + wav + " " + mp3));
    return mp3;
}

// MPEG-2 Layer III, 32 kbit/s, 22.05 kHz, mono, no tag.
std::string plain_mp3(const conv::TempDir& t) {
    std::string wav = t.path("in2.wav"), mp3 = t.path("plain.mp3");
    EXPECT_TRUE(conv::run("sox -D -n -r 22050 -b 16 -c 1 " + wav + " synth 1 sine 440 >/dev/null 2>&1"));
    EXPECT_TRUE(conv::run("lame --quiet -b 32 -m m " + wav + " " + mp3));
    return mp3;
}

// A constant-bit-rate stream of S frame bytes whose frames are L or L + 1
// bytes long has n = S / L frames, S - n L of them padded.
struct Cbr {
    int64_t frames, padded;
};
// Works because the padding bytes sum to less than one frame, so the division ignores them. For
// example, 16720 bytes with length 417 give 40 frames, and 16720 - 16680 = 40 of them padded. With
// 417 or more padded frames the count would come out too high. Callers check that padded does not
// exceed frames, which catches a wrong length.
Cbr cbr_frames(int64_t frame_bytes, int unpadded_length) {
    Cbr c{frame_bytes / unpadded_length, 0};
    c.padded = frame_bytes - c.frames * unpadded_length;
    return c;
}

}  // namespace

TEST(Mp3Inspect, WalksTheFramesAndReadsTheTag) {
    conv::TempDir t;
    std::string mp3 = tagged_mp3(t);
    const int64_t size = static_cast<int64_t>(conv::read_bytes(mp3).size());
    Mp3Info info;
    ASSERT_TRUE(inspect_mp3(mp3, info));
    EXPECT_EQ(info.valid, 1);
    // Version and layer are zero-based here: 0 is shown as "MPEG Version 1" and 2 as "MPEG Layer
    // III" in the lines below.
    EXPECT_EQ(info.version, 0);
    EXPECT_EQ(info.layer, 2);
    EXPECT_EQ(info.bit_rate, 128000);
    EXPECT_EQ(info.sample_rate, 44100);
    EXPECT_EQ(info.stereo, 1);
    EXPECT_EQ(info.tag_present, 1);
    EXPECT_EQ(info.total_bytes, size);  // every frame and the tag
    // The ID3v1 tag takes the last 128 bytes, so they are not frame bytes. 417 is 144 * 128000 /
    // 44100 = 417.96 cut to a whole number; the lost fraction is why some frames carry a padding
    // byte.
    Cbr c = cbr_frames(size - 128, 417);
    ASSERT_LE(c.padded, c.frames);
    EXPECT_GT(c.padded, 0);  // a padded stream: padding bytes leave the payload
    // The payload of a frame is its unpadded length less the 4 header bytes: 417 - 4 = 413.
    EXPECT_EQ(info.payload_bytes, 413 * c.frames);
    // Time is summed in units of 1/10000 second and cut per frame: 413 * 80000 / 128000 = 258.125
    // becomes 258. Forty frames would give 10320, which is 1 second after the division. Rounding
    // only the final sum could give another result.
    EXPECT_EQ(info.play_time, 258 * c.frames / 10000);  // 413 * 80000 / 128000 per frame
    EXPECT_STREQ(info.title, "My Title");
    EXPECT_STREQ(info.artist, "Artist");
    EXPECT_STREQ(info.album, "Album");
    EXPECT_EQ(info.genre, 17);
    std::vector<std::string> expected = {"MPEG Version 1", "MPEG Layer III", "Bitrate = 128kbps",
                                         "Sample rate = 44100Hz", "Stereo Channel", "Title = My Title",
                                         "Artist = Artist", "Album = Album", "Genre = Rock",
                                         "Play Time = 0 : 01"};
    EXPECT_EQ(mp3_info_lines(info), expected);
}

TEST(Mp3Inspect, MpegTwoWithoutTagIsUnknown) {
    conv::TempDir t;
    std::string mp3 = plain_mp3(t);
    const int64_t size = static_cast<int64_t>(conv::read_bytes(mp3).size());
    Mp3Info info;
    ASSERT_TRUE(inspect_mp3(mp3, info));
    EXPECT_EQ(info.version, 1);
    EXPECT_EQ(info.layer, 2);
    EXPECT_EQ(info.sample_rate, 22050);
    EXPECT_EQ(info.stereo, 0);
    EXPECT_EQ(info.tag_present, 0);
    EXPECT_EQ(info.total_bytes, size);
    // MPEG-2 Layer III frames hold half as many samples as MPEG-1 ones, hence 72 in place of 144.
    // The integer result is 104, and without the 4 header bytes 100 remain as payload.
    Cbr c = cbr_frames(size, 72 * 32000 / 22050);
    ASSERT_LE(c.padded, c.frames);
    EXPECT_EQ(info.payload_bytes, 100 * c.frames);
    std::vector<std::string> lines = mp3_info_lines(info);
    // Only the first nine lines are compared, which leaves out the play time.
    std::vector<std::string> head(lines.begin(), lines.begin() + 9);
    std::vector<std::string> expected = {"MPEG Version 2", "MPEG Layer III", "Bitrate = 32kbps",
                                         "Sample rate = 22050Hz", "Mono Channel", "Title = Unknown",
                                         "Artist = Unknown", "Album = Unknown", "Genre = Unknown"};
    EXPECT_EQ(head, expected);
}

TEST(Mp3Inspect, GenreOfEightyOrMoreIsUnknown) {
    conv::TempDir t;
    Bytes b = conv::read_bytes(tagged_mp3(t));
    // The genre is the last byte of an ID3v1 tag, and so the last byte of the file. The inspection
    // stores 80 for it, not 200, and 80 is shown as "Unknown".
    b.back() = 200;
    Mp3Info info;
    ASSERT_TRUE(inspect_mp3_bytes(b.data(), b.size(), info));
    EXPECT_EQ(info.genre, 80);
    EXPECT_EQ(mp3_info_lines(info)[8], "Genre = Unknown");
}

TEST(Mp3Inspect, ShortTagGivesUnknownTexts) {
    conv::TempDir t;
    Bytes b = conv::read_bytes(tagged_mp3(t));
    ASSERT_GT(b.size(), 200u);
    // What is left still starts with the "TAG" mark but ends inside the title field, which would
    // need 3 + 30 bytes. The tag therefore counts as present and its bytes enter the total, yet
    // none of its texts are used.
    b.erase(b.end() - 100, b.end());  // 28 bytes of the tag remain
    Mp3Info info;
    ASSERT_TRUE(inspect_mp3_bytes(b.data(), b.size(), info));
    EXPECT_EQ(info.tag_present, 1);
    EXPECT_EQ(info.total_bytes, static_cast<int32_t>(b.size()));
    EXPECT_STREQ(info.title, "Unknown");
    EXPECT_EQ(info.genre, 80);
}

struct BadHeaderCase {
    const char* label;
    Bytes bytes;
};

class Mp3BadHeader : public ::testing::TestWithParam<BadHeaderCase> {};

TEST_P(Mp3BadHeader, IsRefused) {
    Mp3Info info;
    EXPECT_FALSE(inspect_mp3_bytes(GetParam().bytes.data(), GetParam().bytes.size(), info));
}

// The last five cases each spoil one field of a header. In 0xEB the version bits are 01, in 0xF9
// the layer bits are 00, and 0x00 and 0xF0 hold bit rate indexes 0 and 15, which name no fixed
// rate. In 0x9C the sample rate bits are 11. The "id3v2" case has 8 bytes, fewer than the 10 of a
// full tag header.
INSTANTIATE_TEST_SUITE_P(Cases, Mp3BadHeader,
                         ::testing::Values(BadHeaderCase{"empty", {}}, BadHeaderCase{"short", {0xFF, 0xFB}},
                                           BadHeaderCase{"id3v2", {'I', 'D', '3', 4, 0, 0, 0, 0}},
                                           BadHeaderCase{"reserved_version", {0xFF, 0xEB, 0x90, 0x64}},
                                           BadHeaderCase{"reserved_layer", {0xFF, 0xF9, 0x90, 0x64}},
                                           BadHeaderCase{"free_bitrate", {0xFF, 0xFB, 0x00, 0x64}},
                                           BadHeaderCase{"bad_bitrate", {0xFF, 0xFB, 0xF0, 0x64}},
                                           BadHeaderCase{"bad_rate", {0xFF, 0xFB, 0x9C, 0x64}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Mp3Inspect, MissingFileFails) {
    Mp3Info info;
    EXPECT_FALSE(inspect_mp3("/nonexistent/x.mp3", info));
}

struct FrameLengthCase {
    uint8_t b1, b2;  // second and third header bytes
    int32_t total;   // one frame, nothing after it
};

class Mp3FrameLength : public ::testing::TestWithParam<FrameLengthCase> {};

TEST_P(Mp3FrameLength, FollowsTheLayerRule) {
    Bytes b{0xFF, GetParam().b1, GetParam().b2, 0x00};
    // The zeros make room for the longest frame tested and hold no sync pattern, so the walk ends
    // after one frame and the total is that frame's length alone.
    b.resize(4000, 0);
    Mp3Info info;
    ASSERT_TRUE(inspect_mp3_bytes(b.data(), b.size(), info));
    EXPECT_EQ(info.total_bytes, GetParam().total);
}

INSTANTIATE_TEST_SUITE_P(Cases, Mp3FrameLength,
                         ::testing::Values(
                             // MPEG-1 Layer I 384 kbit/s 48 kHz, padded: 4 * 96 + 4.
                             FrameLengthCase{0xFF, 0xC6, 388},
                             // MPEG-1 Layer II 192 kbit/s 44.1 kHz: 144 * 192000 / 44100.
                             FrameLengthCase{0xFD, 0xA0, 626},
                             // MPEG-2 Layer III 64 kbit/s 24 kHz, padded: 72 * 64000 / 24000 + 1.
                             FrameLengthCase{0xF3, 0x86, 193},
                             // MPEG-2.5 Layer III 8 kbit/s 8 kHz: 72.
                             FrameLengthCase{0xE3, 0x18, 72}));

TEST(Mp3Texts, TrimsAndLimitsToThirtyBytes) {
    Mp3Info info;
    EXPECT_TRUE(set_mp3_texts(info, "  New Song \t", " Band ").ok());
    EXPECT_STREQ(info.title, "New Song");
    EXPECT_STREQ(info.artist, "Band");
    EXPECT_TRUE(set_mp3_texts(info, std::string(30, 'a'), "b").ok());
    Outcome o = set_mp3_texts(info, std::string(31, 'a'), "b");
    EXPECT_EQ(o.message, "곡명의 길이는 30자를 초과할 수 없습니다");
    EXPECT_EQ(o.caption, "글자 수 초과");
    // The title "a" is acceptable here and only the artist is too long. The title must still stay
    // as it was, so both lengths have to be checked before either text is stored.
    o = set_mp3_texts(info, "a", std::string(31, 'b'));
    EXPECT_EQ(o.message, "연주자의 길이는 30자를 초과할 수 없습니다");
    EXPECT_EQ(std::string(info.title), std::string(30, 'a'));  // failed edits change nothing
}

TEST(Mp3Export, SmpHeaderAndReversedWords) {
    conv::TempDir t;
    std::string mp3 = tagged_mp3(t);
    Bytes src = conv::read_bytes(mp3);
    Mp3Info info;
    ASSERT_TRUE(inspect_mp3(mp3, info));
    // The texts differ from those in the file's own tag, so the header checks below show that the
    // export takes them from info. Album and genre are not edited and still come from the tag.
    ASSERT_TRUE(set_mp3_texts(info, "Edited", "Someone").ok());
    Outcome o = export_mp3(mp3, t.path("song.smp"), OutForm::Binary, info);
    ASSERT_TRUE(o.ok()) << o.message;
    Bytes out = conv::read_bytes(t.path("song.smp"));
    // The body is written in whole 4-byte words, so one to three leftover bytes at the end of the
    // source are dropped.
    const size_t words = src.size() / 4;
    ASSERT_EQ(out.size(), 132 + 4 * words);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "smp ");
    // The stored length leaves out the 4-byte mark and itself: 132 header bytes less 8 is 124,
    // plus the body.
    EXPECT_EQ(conv::le32(out, 4), 124 + 4 * words);
    // Read as little-endian 16-bit values, the first four bytes are 128 and 441, which match the
    // bit rate in thousands and the sample rate in hundreds. The 0 and 2 after them match the
    // version and layer found above.
    EXPECT_EQ(Bytes(out.begin() + 8, out.begin() + 16), (Bytes{0x80, 0x00, 0xB9, 0x01, 0, 2, 1, 1}));
    EXPECT_STREQ(reinterpret_cast<const char*>(&out[16]), "Edited");
    EXPECT_STREQ(reinterpret_cast<const char*>(&out[48]), "Someone");
    EXPECT_STREQ(reinterpret_cast<const char*>(&out[80]), "Album");
    EXPECT_STREQ(reinterpret_cast<const char*>(&out[112]), "Rock");
    EXPECT_EQ(conv::le32(out, 128), static_cast<uint32_t>(info.play_time));
    // Bytes are reversed within each word while the words keep their order: out[132] is src[3] and
    // out[135] is src[0].
    for (size_t w = 0; w < words; ++w)
        for (size_t k = 0; k < 4; ++k) ASSERT_EQ(out[132 + 4 * w + k], src[4 * w + 3 - k]) << w;
}

TEST(Mp3Export, TextFormDeclaresTheSameBytes) {
    conv::TempDir t;
    std::string mp3 = plain_mp3(t);
    Mp3Info info;
    ASSERT_TRUE(inspect_mp3(mp3, info));
    ASSERT_TRUE(export_mp3(mp3, t.path("song.smp"), OutForm::Binary, info).ok());
    ASSERT_TRUE(export_mp3(mp3, t.path("song.txt"), OutForm::Text, info).ok());
    Bytes binary = conv::read_bytes(t.path("song.smp"));
    std::string text = conv::read_text(t.path("song.txt"));
    const std::string head = "const unsigned char song[] = {\r\n";
    ASSERT_EQ(text.compare(0, head.size(), head), 0);
    // The values are read back from the text, two hex digits after each "0x", so the comparison
    // covers header and body whatever the line layout is.
    Bytes values;
    size_t lines = 0;
    for (size_t p = text.find("0x"); p != std::string::npos; p = text.find("0x", p + 1))
        values.push_back(static_cast<uint8_t>(std::stoul(text.substr(p + 2, 2), nullptr, 16)));
    for (char ch : text) lines += ch == '\n';
    EXPECT_EQ(values, binary);
    // One line for the declaration, one break per hundred values, and one for the closing brace.
    // 4300 values would give 1 + 43 + 1 = 45.
    EXPECT_EQ(lines, 1 + binary.size() / 100 + 1);
    EXPECT_EQ(text.substr(text.size() - 4), "};\r\n");
}

TEST(Mp3Export, UncreatableTargetIsReported) {
    conv::TempDir t;
    std::string mp3 = plain_mp3(t);
    Mp3Info info;
    ASSERT_TRUE(inspect_mp3(mp3, info));
    // The directory "none" does not exist in the temporary directory, so the target cannot be
    // opened for writing.
    Outcome o = export_mp3(mp3, t.path("none/x.smp"), OutForm::Binary, info);
    EXPECT_EQ(o.code, kMp3CannotCreate);
}

namespace {

// lame run on one sine with TAGS ("" for none).
std::string lame_with(const conv::TempDir& t, const std::string& name, const std::string& tags) {
    std::string wav = t.path("tone.wav"), mp3 = t.path(name);
    // The tone is made once per temporary directory. Files encoded by later calls share the same
    // audio, which the byte comparisons between them rely on.
    if (!conv::exists(wav)) {
        EXPECT_TRUE(conv::run("sox -D -n -r 44100 -b 16 -c 1 " + wav + " synth 0.3 sine 440 >/dev/null 2>&1"));
    }
    EXPECT_TRUE(conv::run("lame --quiet -b 128 " + tags + " " + wav + " " + mp3)) << tags;
    return mp3;
}

// Inspects the file afresh, so texts set earlier in info are replaced by those of the file. The
// caller gets the filled info back along with the exported bytes.
Bytes smp_of(const std::string& mp3, const std::string& target, Mp3Info& info) {
    EXPECT_TRUE(inspect_mp3(mp3, info)) << mp3;
    EXPECT_TRUE(export_mp3(mp3, target, OutForm::Binary, info).ok()) << mp3;
    return conv::read_bytes(target);
}

// An ID3v2 tag of VERSION around FRAMES (already laid out for it).
Bytes id3v2_tag(int version, uint8_t flags, const Bytes& frames, size_t padding = 0) {
    Bytes t{'I', 'D', '3', static_cast<uint8_t>(version), 0, flags};
    size_t size = frames.size() + padding;
    // The size is stored with 7 bits in each byte, high byte first, and counts frames and padding
    // but not the 10-byte header. A size of 200 becomes 0, 0, 1, 72, as 128 + 72 = 200.
    for (int shift : {21, 14, 7, 0}) t.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
    t.insert(t.end(), frames.begin(), frames.end());
    t.insert(t.end(), padding, 0);
    return t;
}

Bytes text_frame(int version, const char* id, uint8_t encoding, const Bytes& text) {
    Bytes f(id, id + (version == 2 ? 3 : 4));
    // The encoding byte belongs to the frame's content, so it is counted with the text.
    size_t size = text.size() + 1;
    // Version 2.2 has three-letter ids, a 3-byte size and no flags. The later versions have 4-byte
    // sizes and two flag bytes, but 2.3 uses all 8 bits of a size byte and 2.4 only 7. Below 128
    // both give the same bytes.
    if (version == 2) {
        for (int shift : {16, 8, 0}) f.push_back(static_cast<uint8_t>(size >> shift));
    } else if (version == 3) {
        for (int shift : {24, 16, 8, 0}) f.push_back(static_cast<uint8_t>(size >> shift));
        f.push_back(0), f.push_back(0);
    } else {  // synchsafe
        for (int shift : {21, 14, 7, 0}) f.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
        f.push_back(0), f.push_back(0);
    }
    f.push_back(encoding);
    f.insert(f.end(), text.begin(), text.end());
    return f;
}

// Stops at the first zero byte, so the UTF-16 text in the cases below is given as Bytes directly.
Bytes ascii(const char* s) { return Bytes(s, s + std::strlen(s)); }

}  // namespace

// What lame writes with tags given (ID3v2 at the start and ID3v1 at the
// end) converts to the same bytes as the file with only the ID3v1 tag.
TEST(Mp3Id3v2, TaggedLikeItsVersionOneCounterpart) {
    conv::TempDir t;
    const std::string tags = "--tt 'My Title' --ta Artist";
    std::string both = lame_with(t, "both.mp3", tags);
    std::string v1 = lame_with(t, "v1.mp3", tags + " --id3v1-only");
    // If lame had written the same tags into both files, the equal exports below would say nothing
    // about skipping a leading tag.
    ASSERT_NE(conv::read_bytes(both).size(), conv::read_bytes(v1).size());  // the tag is there
    Mp3Info a, b;
    EXPECT_EQ(smp_of(both, t.path("a.smp"), a), smp_of(v1, t.path("b.smp"), b));
    EXPECT_EQ(mp3_info_lines(a), mp3_info_lines(b));
    EXPECT_EQ(a.tag_present, 1);
}

// Only an ID3v2 tag: its title and artist, and otherwise the bytes of the
// untagged file given the same texts.
TEST(Mp3Id3v2, OnlyVersionTwoGivesTitleAndArtist) {
    conv::TempDir t;
    std::string v2 = lame_with(t, "v2.mp3", "--id3v2-only --tt '하나 둘' --ta Someone");
    std::string plain = lame_with(t, "plain.mp3", "");
    Mp3Info a, b;
    Bytes tagged = smp_of(v2, t.path("a.smp"), a);
    ASSERT_TRUE(inspect_mp3(plain, b));
    ASSERT_TRUE(set_mp3_texts(b, "하나 둘", "Someone").ok());
    ASSERT_TRUE(export_mp3(plain, t.path("b.smp"), OutForm::Binary, b).ok());
    EXPECT_EQ(tagged, conv::read_bytes(t.path("b.smp")));
    std::vector<std::string> lines = mp3_info_lines(a);
    EXPECT_EQ(lines[5], "Title = 하나 둘");
    EXPECT_EQ(lines[6], "Artist = Someone");
    EXPECT_EQ(lines[7], "Album = Unknown");
    // The flag reports only an ID3v1 tag at the end. An ID3v2 tag supplies texts but leaves it 0,
    // which also keeps the exported header equal to that of the untagged file.
    EXPECT_EQ(a.tag_present, 0);
}

// Tag layouts of other writers in front of the same frames.
TEST(Mp3Id3v2, TagLayouts) {
    conv::TempDir t;
    Bytes frames = conv::read_bytes(lame_with(t, "plain.mp3", ""));
    Bytes long_title(40, 'x');
    const struct {
        const char* label;
        Bytes tag;
        const char* title;
        const char* artist;
    } cases[] = {
        {"v2.3 latin-1 with padding",
         id3v2_tag(3, 0, [] {
             // 0xE9 is an accented letter in Latin-1. The expected title shows it replaced by a
             // question mark, not passed on as a raw byte.
             Bytes f = text_frame(3, "TIT2", 0, ascii("Caf\xE9"));
             Bytes a = text_frame(3, "TPE1", 0, ascii("Band"));
             f.insert(f.end(), a.begin(), a.end());
             return f;
         }(), 64),
         "Title = Caf?", "Artist = Band"},
        {"v2.4 utf-8 synchsafe", id3v2_tag(4, 0, text_frame(4, "TPE1", 3, ascii("Artist 4"))), "Title = Unknown",
         "Artist = Artist 4"},
        {"v2.2 three-letter ids", id3v2_tag(2, 0, text_frame(2, "TT2", 0, ascii("Old"))), "Title = Old",
         "Artist = Unknown"},
        {"v2.3 utf-16 big endian", id3v2_tag(3, 0, text_frame(3, "TIT2", 2, Bytes{0, 'B', 0, 'E'})), "Title = BE",
         "Artist = Unknown"},
        {"long title cut to 30", id3v2_tag(3, 0, text_frame(3, "TIT2", 0, long_title)),
         "Title = xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "Artist = Unknown"},
        {"two tags and zero bytes after them",
         [&] {
             // Title and artist sit in different tags, so the texts must be gathered across both.
             // The 5 padding bytes are inside the second tag's size, while the 7 zeros added last
             // belong to no tag and must be stepped over to reach the first frame.
             Bytes two = id3v2_tag(3, 0, text_frame(3, "TIT2", 0, ascii("First")));
             Bytes second = id3v2_tag(4, 0, text_frame(4, "TPE1", 3, ascii("Second")), 5);
             two.insert(two.end(), second.begin(), second.end());
             two.insert(two.end(), 7, 0);
             return two;
         }(),
         "Title = First", "Artist = Second"},
    };
    // The untagged file gives the reference for play time and body, which a tag in front must not
    // change. Headers are not compared, since their texts differ by case.
    Mp3Info plain_info;
    Bytes plain_smp = smp_of(t.path("plain.mp3"), t.path("plain.smp"), plain_info);
    for (const auto& c : cases) {
        Bytes file = c.tag;
        file.insert(file.end(), frames.begin(), frames.end());
        conv::write_bytes(t.path("x.mp3"), file);
        Mp3Info info;
        ASSERT_TRUE(inspect_mp3(t.path("x.mp3"), info)) << c.label;
        std::vector<std::string> lines = mp3_info_lines(info);
        EXPECT_EQ(lines[5], c.title) << c.label;
        EXPECT_EQ(lines[6], c.artist) << c.label;
        EXPECT_EQ(info.play_time, plain_info.play_time) << c.label;
        // Same frames, same body: the bytes after the 132-byte header.
        Bytes smp = smp_of(t.path("x.mp3"), t.path("x.smp"), info);
        EXPECT_EQ(Bytes(smp.begin() + 132, smp.end()), Bytes(plain_smp.begin() + 132, plain_smp.end())) << c.label;
    }
}

TEST(Mp3Id3v2, TagLongerThanTheFileIsNoTag) {
    Bytes file = id3v2_tag(3, 0, text_frame(3, "TIT2", 0, ascii("T")));
    // This is the lowest byte of the tag size. It held 12, the length of the single frame, and now
    // says 127 while still only 12 bytes follow the header.
    file[9] = 0x7F;  // claims more than follows
    Mp3Info info;
    EXPECT_FALSE(inspect_mp3_bytes(file.data(), file.size(), info));
}
