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
    std::string cmd = "sox -D -n -r 8000 -b " + std::to_string(bits) + " -c " + std::to_string(channels) +
                      " " + path + " synth 0.05 sine 300-2000 >/dev/null 2>&1";
    EXPECT_TRUE(conv::run(cmd)) << cmd;
    return path;
}

// The samples as sox itself writes them raw: the oracle of the export.
Bytes sox_raw(const std::string& wav, const conv::TempDir& t, const char* encoding) {
    std::string raw = t.path("oracle.raw");
    EXPECT_TRUE(conv::run("sox " + wav + " -t raw -e " + encoding + " " + raw + " >/dev/null 2>&1"));
    return conv::read_bytes(raw);
}

Bytes body(const Bytes& sef) { return Bytes(sef.begin() + 8, sef.end()); }

}  // namespace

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
    std::vector<std::string> expected = {
        "File Size : " + std::to_string(conv::read_bytes(wav).size()), "WAVE_FORMAT_PCM 데이터",
        GetParam().channel_line, "Sample Rate = 8000", "BitPerSample = " + std::to_string(GetParam().bits)};
    EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WavInspect,
                         ::testing::Values(WavInspectCase{8, 1, "Channel : MONO"}, WavInspectCase{8, 2, "Channel : STEREO"},
                                           WavInspectCase{16, 1, "Channel : MONO"},
                                           WavInspectCase{16, 2, "Channel : STEREO"}));

struct ExportCase {
    int bits, channels;
    Medium medium;
    const char* oracle_encoding;  // how sox writes the expected words
};

class WavExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(WavExport, BinaryMatchesTheSamplesSoxReads) {
    const ExportCase& c = GetParam();
    conv::TempDir t;
    std::string wav = sox_wav(t, "in.wav", c.bits, c.channels);
    Outcome o = export_wav(wav, t.path("out.sef"), OutForm::Binary, c.medium);
    ASSERT_TRUE(o.ok()) << o.message;
    Bytes out = conv::read_bytes(t.path("out.sef"));
    Bytes expected = sox_raw(wav, t, c.oracle_encoding);
    if (expected.size() % 2) expected.push_back(0);
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "sef ");
    EXPECT_EQ(conv::le32(out, 4), expected.size());
    EXPECT_EQ(body(out), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavExport,
    ::testing::Values(ExportCase{16, 1, Medium::Card, "unsigned-integer"},
                      ExportCase{16, 2, Medium::Card, "unsigned-integer"},
                      ExportCase{16, 1, Medium::Virtual, "signed-integer"},
                      ExportCase{16, 2, Medium::Virtual, "signed-integer"},
                      // 8-bit samples stay unsigned in both media.
                      ExportCase{8, 1, Medium::Card, "unsigned-integer"},
                      ExportCase{8, 2, Medium::Virtual, "unsigned-integer"}));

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
    EXPECT_EQ(body(conv::read_bytes(t.path("o.sef"))), (Bytes{c.out_lo, c.out_hi}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WavSixteenBitWords,
                         ::testing::Values(WordCase{Medium::Card, 0x00, 0x00, 0x00, 0x80},
                                           WordCase{Medium::Card, 0xFF, 0xFF, 0xFF, 0x7F},
                                           WordCase{Medium::Card, 0x34, 0x12, 0x34, 0x92},
                                           WordCase{Medium::Virtual, 0x00, 0x00, 0x00, 0x00},
                                           WordCase{Medium::Virtual, 0xFF, 0xFF, 0xFF, 0xFF}));

TEST(WavExport, ThreeEightBitBytesGiveTwoWordsAndCountFour) {
    conv::TempDir t;
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 8, {0x10, 0x20, 0x30}));
    ASSERT_TRUE(export_wav(t.path("in.wav"), t.path("o.sef"), OutForm::Binary, Medium::Card).ok());
    EXPECT_EQ(conv::read_bytes(t.path("o.sef")), (Bytes{'s', 'e', 'f', ' ', 4, 0, 0, 0, 0x10, 0x20, 0x30, 0x00}));
}

TEST(WavExport, EightBitHeaderClaimingMoreThanTheFileStopsAtItsEnd) {
    conv::TempDir t;
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 8, {1, 2, 3}, 0x7FFFF000));
    ASSERT_TRUE(export_wav(t.path("in.wav"), t.path("o.sef"), OutForm::Binary, Medium::Card).ok());
    EXPECT_EQ(conv::read_bytes(t.path("o.sef")), (Bytes{'s', 'e', 'f', ' ', 4, 0, 0, 0, 1, 2, 3, 0}));
}

TEST(WavExport, SixteenBitStopsAtTheFileEnd) {
    conv::TempDir t;
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 16, {1, 2, 3, 4, 5}, 1000));
    ASSERT_TRUE(export_wav(t.path("in.wav"), t.path("o.sef"), OutForm::Binary, Medium::Virtual).ok());
    EXPECT_EQ(conv::read_bytes(t.path("o.sef")), (Bytes{'s', 'e', 'f', ' ', 4, 0, 0, 0, 1, 2, 3, 4}));
}

TEST(WavExport, TextFormBreaksAfterEveryHundredthValue) {
    conv::TempDir t;
    Bytes data;
    for (int i = 0; i < 250; ++i) {
        data.push_back(static_cast<uint8_t>(i));
        data.push_back(0);
    }
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 16, data));
    ASSERT_TRUE(export_wav(t.path("in.wav"), t.path("snd.v1.txt"), OutForm::Text, Medium::Virtual).ok());
    std::string expected = "const unsigned short snd[250] = {\r\n";
    char buf[16];
    for (int i = 0; i < 250; ++i) {
        std::snprintf(buf, sizeof buf, (i + 1) % 100 ? "0x%04x, " : "0x%04x,\r\n", i);
        expected += buf;
    }
    expected += "};\r\n";
    EXPECT_EQ(conv::read_text(t.path("snd.v1.txt")), expected);
}

TEST(WavExport, TextFormCardModeWordsAreBiased) {
    conv::TempDir t;
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 16, {0x00, 0x00, 0xFF, 0x7F}));
    ASSERT_TRUE(export_wav(t.path("in.wav"), t.path("w.txt"), OutForm::Text, Medium::Card).ok());
    EXPECT_EQ(conv::read_text(t.path("w.txt")), "const unsigned short w[2] = {\r\n0x8000, 0xffff, };\r\n");
}

TEST(WavExport, UnsupportedBitsFailBeforeTheTargetIsCreated) {
    conv::TempDir t;
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 24, Bytes(6, 0)));
    Outcome o = export_wav(t.path("in.wav"), t.path("o.sef"), OutForm::Binary, Medium::Card);
    EXPECT_FALSE(o.ok());
    EXPECT_EQ(o.message, "알 수 없는 형식의 WAV 파일입니다");
    EXPECT_FALSE(conv::exists(t.path("o.sef")));
}

TEST(WavExport, UncreatableTargetIsReported) {
    conv::TempDir t;
    conv::write_bytes(t.path("in.wav"), conv::make_wav(1, 8000, 16, Bytes(4, 0)));
    Outcome o = export_wav(t.path("in.wav"), t.path("no/such/o.sef"), OutForm::Binary, Medium::Card);
    EXPECT_EQ(o.code, kWavCannotCreate);
    EXPECT_EQ(o.caption, "오류");
    EXPECT_NE(o.message.find("o.sef"), std::string::npos);
}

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
    std::vector<std::string> lines{"stale"};
    Outcome o = inspect_wav(t.path("x.wav"), lines);
    EXPECT_FALSE(o.ok());
    EXPECT_EQ(o.message, GetParam().message);
    EXPECT_EQ(o.caption, "오류");
    EXPECT_EQ(lines.size(), GetParam().lines);
}

Bytes with_format_tag(uint16_t tag) {
    Bytes w = conv::make_wav(1, 8000, 16, Bytes(4, 0));
    w[20] = static_cast<uint8_t>(tag);
    w[21] = static_cast<uint8_t>(tag >> 8);
    return w;
}

Bytes with_chunk(const char* tag) {
    Bytes w = conv::make_wav(1, 8000, 16, Bytes(4, 0));
    std::copy(tag, tag + 4, w.begin() + 12);
    return w;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavInspectErrors,
    ::testing::Values(BadWavCase{"empty", {}, "읽을 수 있는 형식의 파일이 아닙니다", 0},
                      BadWavCase{"not_riff", Bytes(40, 'x'), "RIFF Type이 아닙니다", 0},
                      BadWavCase{"riff_only", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
                                 "읽을 수 있는 형식의 파일이 아닙니다", 0},
                      BadWavCase{"no_fmt", with_chunk("junk"), "읽을 수 있는 형식의 파일이 아닙니다", 1},
                      BadWavCase{"float", with_format_tag(3), "WAV_FORMAT_CPM 형식의 파일이 아닙니다", 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WavInspect, MissingFileIsUnreadable) {
    std::vector<std::string> lines;
    EXPECT_EQ(inspect_wav("/nonexistent/x.wav", lines).message, "읽을 수 있는 형식의 파일이 아닙니다");
}
