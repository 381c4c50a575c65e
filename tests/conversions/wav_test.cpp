/*
 * These tests write WAV files into a temporary folder, run inspect_wav or export_wav on them, and
 * compare the listed lines or the exported bytes with an expectation worked out separately. That
 * expectation is sox's own raw output, bytes written by hand, or the export of a plain file with
 * the same samples. The binary export is the tag "sef ", a little-endian 32-bit byte count and the
 * samples, while the text export is a C array of 16-bit words. Parameterised suites cover formats
 * and chunk layouts, and single tests cover odd lengths, wrong sizes and failures.
 */
#include <gtest/gtest.h>

#include "conv_support.h"
#include "sound/wav.h"

using namespace yx;
using namespace yx::sound;
using conv::Bytes;

namespace {

// A short sweep made by sox, so the samples are real and varied.
std::string sox_wav(const conv::TempDir& t, const char* name, int bits, int channels) {
    std::string path = t.path(name);
    // -D turns off dither, which would otherwise add random noise, so repeated runs give the same
    // samples. 0.05 seconds at 8000 Hz is 400 frames, or 1600 data bytes for 16-bit stereo.
    std::string cmd = "sox -D -n -r 8000 -b " + std::to_string(bits) + " -c " + std::to_string(channels) +
                      " " + path + " synth 0.05 sine 300-2000 >/dev/null 2>&1";
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. A failed sox run
    // is recorded here and the path is still returned.
    EXPECT_TRUE(conv::run(cmd)) << cmd;
    return path;
}

// The samples as sox itself writes them raw: the oracle of the export.
Bytes sox_raw(const std::string& wav, const conv::TempDir& t, const char* encoding) {
    // The name is fixed, so a second call in the same folder overwrites the first file. The bytes
    // are already read by then, so earlier results stay valid.
    std::string raw = t.path("oracle.raw");
    EXPECT_TRUE(conv::run("sox " + wav + " -t raw -e " + encoding + " " + raw + " >/dev/null 2>&1"));
    return conv::read_bytes(raw);
}

// Drops the 8-byte header, tag and count. The input must hold at least 8 bytes, or the range would
// start past its end.
Bytes body(const Bytes& sef) { return Bytes(sef.begin() + 8, sef.end()); }

}  // namespace

// One format sox is asked for, with the channel line it must produce. The other expected lines are
// built from the case or from the file.
struct WavInspectCase {
    int bits, channels;
    const char* channel_line;
};

class WavInspect : public ::testing::TestWithParam<WavInspectCase> {};

TEST_P(WavInspect, ListsTheHeader) {
    conv::TempDir t;
    std::string wav = sox_wav(t, "in.wav", GetParam().bits, GetParam().channels);
    std::vector<std::string> lines;
    Outcome o = inspect_wav(wav, lines);
    ASSERT_TRUE(o.ok()) << o.message;
    // The size is taken from the file because sox decides how long the header is. The whole list
    // is compared, so a missing, extra or reordered line fails the test.
    std::vector<std::string> expected = {
        "File Size : " + std::to_string(conv::read_bytes(wav).size()), "WAVE_FORMAT_PCM 데이터",
        GetParam().channel_line, "Sample Rate = 8000", "BitPerSample = " + std::to_string(GetParam().bits)};
    EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WavInspect,
                         ::testing::Values(WavInspectCase{8, 1, "Channel : MONO"}, WavInspectCase{8, 2, "Channel : STEREO"},
                                           WavInspectCase{16, 1, "Channel : MONO"},
                                           WavInspectCase{16, 2, "Channel : STEREO"}));

// The first three fields choose the input and the conversion. oracle_encoding must agree with
// them, since it tells sox which number format the export is expected to hold.
struct ExportCase {
    int bits, channels;
    Medium medium;
    const char* oracle_encoding;  // how sox writes the expected words
};

// Once instantiated, this suite is called Cases/WavExport. The plain TESTs further down use
// WavExport alone, so they form a separate suite and don't need this fixture.
class WavExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(WavExport, BinaryMatchesTheSamplesSoxReads) {
    const ExportCase& c = GetParam();
    conv::TempDir t;
    std::string wav = sox_wav(t, "in.wav", c.bits, c.channels);
    Outcome o = export_wav(wav, t.path("out.sef"), OutForm::Binary, c.medium);
    ASSERT_TRUE(o.ok()) << o.message;
    Bytes out = conv::read_bytes(t.path("out.sef"));
    // sox decodes the same WAV on its own, so a mistake in the export's chunk walk or sample
    // conversion shows up as a difference.
    Bytes expected = sox_raw(wav, t, c.oracle_encoding);
    // The export fills up to a whole 16-bit word with a zero and counts that byte too, so an odd
    // oracle gets the same padding: 3 bytes become 4.
    if (expected.size() % 2) expected.push_back(0);
    // Stops here on a shorter file, because the tag, the count and body() all read from the first
    // 8 bytes.
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "sef ");
    EXPECT_EQ(conv::le32(out, 4), expected.size());
    EXPECT_EQ(body(out), expected);
}

// For 16-bit samples the medium decides the encoding: Card expects unsigned words, where silence
// is 0x8000, and Virtual expects signed ones, where silence is 0x0000.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavExport,
    ::testing::Values(ExportCase{16, 1, Medium::Card, "unsigned-integer"},
                      ExportCase{16, 2, Medium::Card, "unsigned-integer"},
                      ExportCase{16, 1, Medium::Virtual, "signed-integer"},
                      ExportCase{16, 2, Medium::Virtual, "signed-integer"},
                      // 8-bit samples stay unsigned in both media.
                      ExportCase{8, 1, Medium::Card, "unsigned-integer"},
                      ExportCase{8, 2, Medium::Virtual, "unsigned-integer"}));

// One 16-bit sample before and after export, low byte first as in the file.
struct WordCase {
    Medium medium;
    uint8_t in_lo, in_hi, out_lo, out_hi;
};

class WavSixteenBitWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(WavSixteenBitWords, CardModeStoresUnsignedVirtualKeepsSigned) {
    const WordCase& c = GetParam();
    conv::TempDir t;
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 22050, 16, {c.in_lo, c.in_hi}));
    ASSERT_TRUE(export_wav(t.path("in.wav"), t.path("o.sef"), OutForm::Binary, c.medium).ok());
    // One sample in must give exactly two bytes out, so the comparison also catches stray padding
    // after the data.
    EXPECT_EQ(body(conv::read_bytes(t.path("o.sef"))), (Bytes{c.out_lo, c.out_hi}));
}

// Card adds 0x8000 and wraps at 16 bits: 0x1234 becomes 0x9234, stored as 34 92, and 0xFFFF, which
// is -1, becomes 0x7FFF. Virtual passes the bytes through.
INSTANTIATE_TEST_SUITE_P(Cases, WavSixteenBitWords,
                         ::testing::Values(WordCase{Medium::Card, 0x00, 0x00, 0x00, 0x80},
                                           WordCase{Medium::Card, 0xFF, 0xFF, 0xFF, 0x7F},
                                           WordCase{Medium::Card, 0x34, 0x12, 0x34, 0x92},
                                           WordCase{Medium::Virtual, 0x00, 0x00, 0x00, 0x00},
                                           WordCase{Medium::Virtual, 0xFF, 0xFF, 0xFF, 0xFF}));

// The count is in bytes and includes the zero that completes the second word, so three samples are
// recorded as 4.
TEST(WavExport, ThreeEightBitBytesGiveTwoWordsAndCountFour) {
    conv::TempDir t;
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 8, {0x10, 0x20, 0x30}));
    ASSERT_TRUE(export_wav(t.path("in.wav"), t.path("o.sef"), OutForm::Binary, Medium::Card).ok());
    EXPECT_EQ(conv::read_bytes(t.path("o.sef")), (Bytes{'s', 'e', 'f', ' ', 4, 0, 0, 0, 0x10, 0x20, 0x30, 0x00}));
}

// The header claims 0x7FFFF000 data bytes but three follow. The count must come from what was
// really there, padded to 4, and not from the claim.
TEST(WavExport, EightBitHeaderClaimingMoreThanTheFileStopsAtItsEnd) {
    conv::TempDir t;
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 8, {1, 2, 3}, 0x7FFFF000));
    ASSERT_TRUE(export_wav(t.path("in.wav"), t.path("o.sef"), OutForm::Binary, Medium::Card).ok());
    EXPECT_EQ(conv::read_bytes(t.path("o.sef")), (Bytes{'s', 'e', 'f', ' ', 4, 0, 0, 0, 1, 2, 3, 0}));
}

// Five bytes hold two whole 16-bit samples. The fifth byte is half a sample and is dropped, where
// a lone 8-bit sample would have been padded, so the count is 4.
TEST(WavExport, SixteenBitStopsAtTheFileEnd) {
    conv::TempDir t;
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 16, {1, 2, 3, 4, 5}, 1000));
    ASSERT_TRUE(export_wav(t.path("in.wav"), t.path("o.sef"), OutForm::Binary, Medium::Virtual).ok());
    EXPECT_EQ(conv::read_bytes(t.path("o.sef")), (Bytes{'s', 'e', 'f', ' ', 4, 0, 0, 0, 1, 2, 3, 4}));
}

TEST(WavExport, TextFormBreaksAfterEveryHundredthValue) {
    conv::TempDir t;
    Bytes data;
    // Each sample is its own index with a zero high byte, so a lost or swapped value shows at once
    // in the text.
    for (int i = 0; i < 250; ++i) {
        data.push_back(static_cast<uint8_t>(i));
        data.push_back(0);
    }
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 16, data));
    ASSERT_TRUE(export_wav(t.path("in.wav"), t.path("snd.v1.txt"), OutForm::Text, Medium::Virtual).ok());
    // The array name is the target's file name cut at its first dot, so "snd.v1.txt" gives snd.
    // Cutting at the last dot would leave a dot inside a C identifier.
    std::string expected = "const unsigned short snd[250] = {\r\n";
    char buf[16];
    for (int i = 0; i < 250; ++i) {
        // Values 100 and 200 end their line, and the others are followed by a space. The 250th
        // isn't a multiple of 100, so it keeps ", " directly before the closing brace.
        std::snprintf(buf, sizeof buf, (i + 1) % 100 ? "0x%04x, " : "0x%04x,\r\n", i);
        expected += buf;
    }
    expected += "};\r\n";
    EXPECT_EQ(conv::read_text(t.path("snd.v1.txt")), expected);
}

// The bias applies in text as in binary: the sample 0 is printed as 0x8000, and the highest,
// 0x7FFF, as 0xffff.
TEST(WavExport, TextFormCardModeWordsAreBiased) {
    conv::TempDir t;
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 16, {0x00, 0x00, 0xFF, 0x7F}));
    ASSERT_TRUE(export_wav(t.path("in.wav"), t.path("w.txt"), OutForm::Text, Medium::Card).ok());
    EXPECT_EQ(conv::read_text(t.path("w.txt")), "const unsigned short w[2] = {\r\n0x8000, 0xffff, };\r\n");
}

TEST(WavExport, UnsupportedBitsFailBeforeTheTargetIsCreated) {
    conv::TempDir t;
    // Six zero bytes are two whole 24-bit samples, so the sample width is the reason for the
    // refusal and not a broken length.
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 24, Bytes(6, 0)));
    Outcome o = export_wav(t.path("in.wav"), t.path("o.sef"), OutForm::Binary, Medium::Card);
    EXPECT_FALSE(o.ok());
    EXPECT_EQ(o.message, "알 수 없는 형식의 WAV 파일입니다\n24비트 샘플은 지원하지 않습니다 (8비트와 16비트 샘플을 변환합니다)");
    EXPECT_FALSE(conv::exists(t.path("o.sef")));
}

TEST(WavExport, UncreatableTargetIsReported) {
    conv::TempDir t;
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 16, Bytes(4, 0)));
    // The folder "no/such" doesn't exist, so the input is fine and only the target fails. The
    // message is searched for the file name alone, which leaves its other wording free.
    Outcome o = export_wav(t.path("in.wav"), t.path("no/such/o.sef"), OutForm::Binary, Medium::Card);
    EXPECT_EQ(o.code, kWavCannotCreate);
    EXPECT_EQ(o.caption, "오류");
    EXPECT_NE(o.message.find("o.sef"), std::string::npos);
}

// lines is how many lines the list holds after the failure, since a file may be refused after its
// first line has been listed.
struct BadWavCase {
    const char* label;
    Bytes bytes;
    const char* message;
    size_t lines;
};

class WavInspectErrors : public ::testing::TestWithParam<BadWavCase> {};

TEST_P(WavInspectErrors, ShowsItsMessage) {
    conv::TempDir t;
    conv::write_bytes(t.path("x.wav"), GetParam().bytes);
    // The list starts with a leftover entry. In the cases that expect 0 lines it must be gone,
    // which shows that inspection clears the list even when it fails.
    std::vector<std::string> lines{"stale"};
    Outcome o = inspect_wav(t.path("x.wav"), lines);
    EXPECT_FALSE(o.ok());
    EXPECT_EQ(o.message, GetParam().message);
    EXPECT_EQ(o.caption, "오류");
    EXPECT_EQ(lines.size(), GetParam().lines);
}

// In the plain header the format tag sits at bytes 20 and 21, after 12 bytes of RIFF header and 8
// of chunk header. It is stored low byte first.
Bytes with_format_tag(uint16_t tag) {
    Bytes w = conv::make_wav(1, 8000, 16, Bytes(4, 0));
    w[20] = static_cast<uint8_t>(tag);
    w[21] = static_cast<uint8_t>(tag >> 8);
    return w;
}

// Overwrites the id of the first chunk, at bytes 12 to 15, so the file has no "fmt " left. tag
// must have at least four characters.
Bytes with_chunk(const char* tag) {
    Bytes w = conv::make_wav(1, 8000, 16, Bytes(4, 0));
    std::copy(tag, tag + 4, w.begin() + 12);
    return w;
}

// The cases fail at successive stages. The first three stop before a line is listed, while no_fmt
// and float get one line first. The labels become test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavInspectErrors,
    ::testing::Values(BadWavCase{"empty", {}, "읽을 수 있는 형식의 파일이 아닙니다", 0},
                      BadWavCase{"not_riff", Bytes(40, 'x'), "RIFF Type이 아닙니다", 0},
                      BadWavCase{"riff_only", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
                                 "읽을 수 있는 형식의 파일이 아닙니다", 0},
                      BadWavCase{"no_fmt", with_chunk("junk"), "읽을 수 있는 형식의 파일이 아닙니다", 1},
                      BadWavCase{"float", with_format_tag(3), "WAV_FORMAT_CPM 형식의 파일이 아닙니다", 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WavInspect, MissingFileIsNotFound) {
    std::vector<std::string> lines;
    EXPECT_EQ(inspect_wav("/nonexistent/x.wav", lines).message, "파일을 찾을 수 없습니다");
    EXPECT_FALSE(inspect_wav("/nonexistent/x.wav", lines).ok());
}

namespace {

// The samples 1, 32767, -32768 and 0x1234 include both ends of the range, where a wrong bias or
// sign shows. The 8-bit set has an odd length, so its export has to be padded.
const Bytes kSamples16 = {0x01, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0x34, 0x12};
const Bytes kSamples8 = {0x10, 0x20, 0x30};

// "fmt " of the extensible form: cbSize 22, valid bits, channel mask, and
// the sub-format GUID whose first two bytes are TAG.
Bytes extensible_fmt(int channels, int rate, int bits, uint16_t tag) {
    Bytes f = conv::fmt_body(channels, rate, bits, 0xFFFE);
    // These are 24 bytes: two for cbSize and the 22 it counts, made of 2 for valid bits, 4 for the
    // channel mask and 16 for the GUID. The outer tag is the same for every extensible file, so
    // only the tag inside tells PCM (1) from float (3).
    Bytes ext = {22, 0, static_cast<uint8_t>(bits), 0, 4, 0, 0, 0, static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8),
                 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    f.insert(f.end(), ext.begin(), ext.end());
    return f;
}

Bytes list_info() {
    Bytes info{'I', 'N', 'F', 'O'};
    Bytes isft = conv::riff_chunk("ISFT", Bytes{'L', 'a', 'v', 'f', '5', '9', 0});  // odd: padded
    info.insert(info.end(), isft.begin(), isft.end());
    return conv::riff_chunk("LIST", info);
}

// bits also picks which sample set goes into the plain file, so file must be built from that same
// set or the comparison is meaningless.
struct LayoutCase {
    const char* label;
    int bits;
    Bytes file;
};

// The same samples in the layouts programs write convert to the same bytes
// as the canonical 44-byte file.
class WavLayouts : public ::testing::TestWithParam<LayoutCase> {};

}  // namespace

TEST_P(WavLayouts, ConvertLikeTheCanonicalFile) {
    const LayoutCase& c = GetParam();
    conv::TempDir t;
    const Bytes& samples = c.bits == 16 ? kSamples16 : kSamples8;
    conv::write_bytes(t.path("plain.wav"), conv::make_wav(1, 8000, c.bits, samples));
    conv::write_bytes(t.path("other.wav"), c.file);
    for (OutForm form : {OutForm::Binary, OutForm::Text}) {
        const char* ext = form == OutForm::Binary ? ".sef" : ".txt";
        ASSERT_TRUE(export_wav(t.path("plain.wav"), t.path(std::string("a") + ext), form, Medium::Card).ok());
        Outcome o = export_wav(t.path("other.wav"), t.path(std::string("b") + ext), form, Medium::Card);
        ASSERT_TRUE(o.ok()) << c.label << ": " << o.message;
        std::string a = conv::read_text(t.path(std::string("a") + ext)), b = conv::read_text(t.path(std::string("b") + ext));
        // The targets are a.txt and b.txt, so the arrays are named a and b. The space and bracket
        // in the pattern keep it from matching a hex digit. If the name were missing, replace
        // would throw and fail the test.
        if (form == OutForm::Text) b.replace(b.find(" b["), 3, " a[");  // the array name is the target's
        EXPECT_EQ(b, a) << c.label;
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(inspect_wav(t.path("other.wav"), lines).ok()) << c.label;
    EXPECT_EQ(lines.back(), "BitPerSample = " + std::to_string(c.bits));
}

// The layouts move "data" away from its usual offset or put it before "fmt ", so a reader with
// fixed offsets, or one that stops at the first "data", fails. In odd_chunk_padded, a reader that
// skips 3 bytes and not 4 lands on the pad byte and loses the next chunk.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavLayouts,
    ::testing::Values(
        LayoutCase{"list_before_data", 16,
                   conv::riff_wave({conv::riff_chunk("fmt ", conv::fmt_body(1, 8000, 16)), list_info(),
                                    conv::riff_chunk("data", kSamples16)})},
        LayoutCase{"junk_first_fact_after_fmt", 16,
                   conv::riff_wave({conv::riff_chunk("JUNK", Bytes(28, 0)),
                                    conv::riff_chunk("fmt ", conv::fmt_body(1, 8000, 16)),
                                    conv::riff_chunk("fact", {4, 0, 0, 0}), conv::riff_chunk("data", kSamples16)})},
        LayoutCase{"odd_chunk_padded", 8,
                   conv::riff_wave({conv::riff_chunk("fmt ", conv::fmt_body(1, 8000, 8)),
                                    conv::riff_chunk("bext", {1, 2, 3}), conv::riff_chunk("data", kSamples8)})},
        LayoutCase{"fmt_of_18_bytes", 16,
                   [] {
                       // The body has to be extended before it is wrapped, so a lambda called on
                       // the spot builds the file inside the list.
                       Bytes f = conv::fmt_body(1, 8000, 16);
                       f.push_back(0), f.push_back(0);  // cbSize 0
                       return conv::riff_wave({conv::riff_chunk("fmt ", f), conv::riff_chunk("data", kSamples16)});
                   }()},
        LayoutCase{"data_before_fmt_and_cue_after", 16,
                   conv::riff_wave({conv::riff_chunk("data", kSamples16),
                                    conv::riff_chunk("fmt ", conv::fmt_body(1, 8000, 16)),
                                    conv::riff_chunk("cue ", Bytes(4, 0))})},
        LayoutCase{"extensible_pcm", 16,
                   conv::riff_wave({conv::riff_chunk("fmt ", extensible_fmt(1, 8000, 16, 1)),
                                    conv::riff_chunk("data", kSamples16)})}),
    [](const auto& info) { return std::string(info.param.label); });

// Has the same outer tag as the accepted extensible_pcm case but 3 inside, so a reader that looks
// only at the outer tag would let float data through as PCM.
TEST(WavLayouts, ExtensibleWithoutPcmInsideIsRefused) {
    conv::TempDir t;
    conv::write_bytes(t.path("f.wav"), conv::riff_wave({conv::riff_chunk("fmt ", extensible_fmt(1, 8000, 16, 3)),
                                                        conv::riff_chunk("data", kSamples16)}));
    std::vector<std::string> lines;
    EXPECT_EQ(inspect_wav(t.path("f.wav"), lines).message, "WAV_FORMAT_CPM 형식의 파일이 아닙니다");
    EXPECT_FALSE(export_wav(t.path("f.wav"), t.path("f.sef"), OutForm::Binary, Medium::Card).ok());
    EXPECT_FALSE(conv::exists(t.path("f.sef")));
}

// The format is valid but there are no samples. This must be an error that leaves no target, not
// an empty export.
TEST(WavLayouts, NoDataChunkIsRefused) {
    conv::TempDir t;
    conv::write_bytes(t.path("f.wav"), conv::riff_wave({conv::riff_chunk("fmt ", conv::fmt_body(1, 8000, 16))}));
    Outcome o = export_wav(t.path("f.wav"), t.path("f.sef"), OutForm::Binary, Medium::Card);
    EXPECT_EQ(o.message, kMsgBadWav);
    EXPECT_FALSE(conv::exists(t.path("f.sef")));
}

// ffmpeg writes a LIST chunk (its name) before "data" by default.
TEST(WavLayouts, FfmpegOutputConvertsLikeSoxOutput) {
    if (!conv::run("command -v ffmpeg >/dev/null 2>&1")) GTEST_SKIP() << "ffmpeg is not installed";
    conv::TempDir t;
    std::string sox = sox_wav(t, "sox.wav", 16, 1);
    // pcm_s16le is the format sox already wrote, so ffmpeg only repackages the samples and the two
    // exports can be compared byte for byte.
    ASSERT_TRUE(conv::run("ffmpeg -loglevel error -i " + sox + " -c:a pcm_s16le " + t.path("ff.wav")));
    ASSERT_TRUE(export_wav(sox, t.path("a.sef"), OutForm::Binary, Medium::Card).ok());
    ASSERT_TRUE(export_wav(t.path("ff.wav"), t.path("b.sef"), OutForm::Binary, Medium::Card).ok());
    EXPECT_EQ(conv::read_bytes(t.path("b.sef")), conv::read_bytes(t.path("a.sef")));
}

// A file that ends before its declared data size: the text form declares
// the words it holds, as the binary count says the bytes.
TEST(WavExport, TextCountOfAShortFileIsWhatItHolds) {
    // Nine 8-bit samples fill five words, the last one 0x0009, although 20 bytes are claimed. Five
    // bytes of 16-bit data give two words and drop the odd byte. In the third case the claim is
    // true but odd, and the count is still rounded up to 2.
    const struct {
        int bits;
        Bytes data;
        uint32_t claimed;
        const char* text;
    } cases[] = {
        {8, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 20,
         "const unsigned short snd[5] = {\r\n0x0201, 0x0403, 0x0605, 0x0807, 0x0009, };\r\n"},
        {16, {1, 2, 3, 4, 5}, 1000, "const unsigned short snd[2] = {\r\n0x0201, 0x0403, };\r\n"},
        {8, {1, 2, 3}, 3, "const unsigned short snd[2] = {\r\n0x0201, 0x0003, };\r\n"},
    };
    for (const auto& c : cases) {
        conv::TempDir t;
        conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, c.bits, c.data, c.claimed));
        ASSERT_TRUE(export_wav(t.path("in.wav"), t.path("snd.txt"), OutForm::Text, Medium::Virtual).ok());
        EXPECT_EQ(conv::read_text(t.path("snd.txt")), c.text) << c.bits << " bits, " << c.data.size() << " bytes";
    }
}

// sox writes the extensible form for more than two channels, and the plain
// header when asked for "wavpcm": both convert to the same bytes.
TEST(WavLayouts, SoxExtensibleLikeSoxPlain) {
    conv::TempDir t;
    const std::string synth = " synth 0.02 sine 300-900 >/dev/null 2>&1";
    ASSERT_TRUE(conv::run("sox -D -n -r 8000 -b 16 -c 3 " + t.path("ext.wav") + synth));
    ASSERT_TRUE(conv::run("sox -D -n -r 8000 -b 16 -c 3 -t wavpcm " + t.path("plain.wav") + synth));
    // Checks that sox really wrote two different headers. If both were plain, the comparison below
    // would pass without testing the extensible form.
    ASSERT_EQ(conv::le16(conv::read_bytes(t.path("ext.wav")), 20), 0xFFFEu);
    ASSERT_EQ(conv::le16(conv::read_bytes(t.path("plain.wav")), 20), 1u);
    for (Medium medium : {Medium::Card, Medium::Virtual}) {
        ASSERT_TRUE(export_wav(t.path("ext.wav"), t.path("a.sef"), OutForm::Binary, medium).ok());
        ASSERT_TRUE(export_wav(t.path("plain.wav"), t.path("b.sef"), OutForm::Binary, medium).ok());
        EXPECT_EQ(conv::read_bytes(t.path("a.sef")), conv::read_bytes(t.path("b.sef")));
        // Two empty exports would also be equal, so this asks for real data. 160 frames of three
        // 16-bit channels are 960 bytes.
        EXPECT_GT(conv::read_bytes(t.path("a.sef")).size(), 100u);
    }
}
