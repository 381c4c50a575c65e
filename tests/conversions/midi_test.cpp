#include <gtest/gtest.h>

#include <cstring>

#include "conv_support.h"
#include "midi/midi.h"

using namespace yx;
using namespace yx::midi;
using conv::Bytes;

namespace {

// A MIDI file: "MThd" of length 6, then one "MTrk" chunk per track.
Bytes midi_file(const std::vector<Bytes>& tracks, uint16_t division = 480, uint16_t format = 1) {
    Bytes f{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    for (uint16_t v : {format, static_cast<uint16_t>(tracks.size()), division}) {
        f.push_back(static_cast<uint8_t>(v >> 8));
        f.push_back(static_cast<uint8_t>(v));
    }
    for (const Bytes& t : tracks) {
        f.insert(f.end(), {'M', 'T', 'r', 'k'});
        for (int s = 24; s >= 0; s -= 8) f.push_back(static_cast<uint8_t>(t.size() >> s));
        f.insert(f.end(), t.begin(), t.end());
    }
    return f;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kEnd{0xFF, 0x2F, 0x00};
// A track holding only an end-of-track event at time 0.
const Bytes kEndTrack{0x00, 0xFF, 0x2F, 0x00};

// The binary stream after "sbg " and its length, which must match it.
Bytes stream(const Bytes& file) {
    OutFile out;
    out.open_memory(OutForm::Binary);
    uint32_t n = write_converted_sbg(file.data(), file.size(), out, "x");
    out.close();
    Bytes b = out.memory();
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "sbg ");
    EXPECT_EQ(conv::le32(b, 4), n);
    EXPECT_EQ(b.size(), 8u + n);
    return Bytes(b.begin() + 8, b.end());
}

std::string text_of(const Bytes& file, bool raw) {
    OutFile out;
    out.open_memory(OutForm::Text);
    if (raw)
        write_raw_sbg(file.data(), file.size(), out, "song");
    else
        write_converted_sbg(file.data(), file.size(), out, "song");
    out.close();
    return std::string(out.memory().begin(), out.memory().end());
}

}  // namespace

struct StreamCase {
    const char* label;
    std::vector<Bytes> tracks;
    uint16_t division;
    Bytes expected;  // stream after the header
};

class MidiConvert : public ::testing::TestWithParam<StreamCase> {};

TEST_P(MidiConvert, WritesTheMergedStream) {
    const StreamCase& c = GetParam();
    EXPECT_EQ(stream(midi_file(c.tracks, c.division)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiConvert,
    ::testing::Values(
        // The closing delta counts the tick in which the last track ended.
        StreamCase{"end_only", {kEndTrack, kEndTrack}, 480, {0x01, 0xFF}},
        StreamCase{"tempo_480", {cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, {0x00}, kEnd})}, 480,
                   {0x00, 0xF1, 0x0B, 0x00, 0x00, 0x00, 0x00, 0xFF}},
        StreamCase{"tempo_96", {cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, {0x00}, kEnd})}, 96,
                   {0x00, 0xF1, 0x35, 0x00, 0x00, 0x00, 0x00, 0xFF}},
        // Note-on velocity 0 under running status becomes a note-off of velocity 0x64.
        StreamCase{"running_note_off",
                   {cat({{0x00, 0x93, 0x3C, 0x40, 0x10, 0x3C, 0x00}, {0x00}, kEnd})}, 480,
                   {0x00, 0x93, 0x3C, 0x40, 0x10, 0x83, 0x3C, 0x64, 0x00, 0xFF}},
        StreamCase{"own_status_note_on_zero",
                   {cat({{0x00, 0x93, 0x3C, 0x40, 0x10, 0x93, 0x3C, 0x00}, {0x00}, kEnd})}, 480,
                   {0x00, 0x93, 0x3C, 0x40, 0x10, 0x93, 0x3C, 0x00, 0x00, 0xFF}},
        // Running status for two-byte and three-byte messages.
        StreamCase{"running_program_and_controller",
                   {cat({{0x00, 0xC2, 0x05, 0x00, 0x06, 0x00, 0xB1, 0x07, 0x64, 0x00, 0x0A, 0x40}, {0x00}, kEnd})},
                   480,
                   {0x00, 0xC2, 0x05, 0x00, 0xC2, 0x06, 0x00, 0xB1, 0x07, 0x64, 0x00, 0xB1, 0x0A, 0x40, 0x00,
                    0xFF}},
        // A pending delta of 200 ticks is written 81 48.
        StreamCase{"long_delta", {cat({{0x81, 0x48, 0x90, 0x40, 0x50}, {0x00}, kEnd})}, 480,
                   {0x81, 0x48, 0x90, 0x40, 0x50, 0x00, 0xFF}},
        // Sysex and other meta events leave no bytes; their deltas add up.
        StreamCase{"skipped_events",
                   {cat({{0x10, 0xF0, 0x03, 0x43, 0x12, 0xF7},
                         {0x20, 0xFF, 0x01, 0x04, 'a', 'b', 'c', 'd'},
                         {0x30, 0xF7, 0x01, 0x00},
                         {0x08, 0xF2, 0x01, 0x02, 0x00, 0xF3, 0x05, 0x00, 0xF8},
                         {0x04, 0x80, 0x40, 0x00},
                         {0x00},
                         kEnd})},
                   480, {0x6C, 0x80, 0x40, 0x00, 0x00, 0xFF}},
        // A data byte before any status is dropped.
        StreamCase{"no_running_status", {cat({{0x00, 0x40, 0x05, 0x90, 0x41, 0x10}, {0x00}, kEnd})}, 480,
                   {0x05, 0x90, 0x41, 0x10, 0x00, 0xFF}},
        // Tracks are merged tick by tick, file order within a tick.
        StreamCase{"two_tracks",
                   {cat({{0x00, 0x90, 0x30, 0x40, 0x0A, 0x80, 0x30, 0x00}, {0x00}, kEnd}),
                    cat({{0x05, 0x91, 0x31, 0x41, 0x05, 0x81, 0x31, 0x00}, {0x00}, kEnd})},
                   480,
                   {0x00, 0x90, 0x30, 0x40, 0x05, 0x91, 0x31, 0x41, 0x05, 0x80, 0x30, 0x00, 0x00, 0x81, 0x31,
                    0x00, 0x00, 0xFF}},
        // A track ended early does not stop the others.
        StreamCase{"tracks_ending_apart",
                   {kEndTrack, cat({{0x64, 0xE0, 0x00, 0x40}, {0x00}, kEnd})}, 480,
                   {0x64, 0xE0, 0x00, 0x40, 0x00, 0xFF}},
        // Events at the tick of the end: nothing is added after the pass that wrote them.
        StreamCase{"event_with_end_same_tick", {cat({{0x00, 0x90, 0x30, 0x40}, {0x00}, kEnd})}, 480,
                   {0x00, 0x90, 0x30, 0x40, 0x00, 0xFF}},
        // A track without an end event ends with its data.
        StreamCase{"no_end_event", {{0x00, 0x90, 0x30, 0x40, 0x05}}, 480, {0x00, 0x90, 0x30, 0x40, 0x00, 0xFF}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MidiConvert, TrackRunningPastTheFileEndEndsThere) {
    Bytes f = midi_file({cat({{0x00, 0x90, 0x30, 0x40, 0x10, 0x80, 0x30, 0x00}, {0x00}, kEnd})});
    f[18 + 3] = 0x7F;  // the track claims far more bytes than the file holds
    f.resize(f.size() - 4);  // and the file is cut after the note-off
    EXPECT_EQ(stream(f), (Bytes{0x00, 0x90, 0x30, 0x40, 0x10, 0x80, 0x30, 0x00, 0x00, 0xFF}));
}

TEST(MidiConvert, HeaderTrackCountBeyondTheChunksIsHarmless) {
    Bytes f = midi_file({kEndTrack});
    f[11] = 200;  // 200 tracks announced, one present
    EXPECT_EQ(stream(f), (Bytes{0x01, 0xFF}));
}

TEST(MidiConvert, TempoValueRoundsUpToHundredMicroseconds) {
    EXPECT_EQ(tempo_value(500000, 480), 11u);
    EXPECT_EQ(tempo_value(500000, 96), 53u);
    EXPECT_EQ(tempo_value(100000, 100), 10u);
    EXPECT_EQ(tempo_value(100100, 100), 11u);
    EXPECT_EQ(tempo_value(500000, 0), 5000u);  // a zero division counts as 1
}

TEST(MidiConvert, TextFormEndOnlyHoldsTheClosingValues) {
    EXPECT_EQ(text_of(midi_file({kEndTrack}), false), "const unsigned char song[] = {\r\n0x00, 0xFF};\r\n");
}

TEST(MidiConvert, TextFormBreaksAfterEveryHundredthValue) {
    Bytes events;
    for (int i = 0; i < 70; ++i) events.insert(events.end(), {0x00, 0x90, static_cast<uint8_t>(i), 0x40});
    std::string text = text_of(midi_file({cat({events, {0x00}, kEnd})}), false);
    // 70 events of 4 bytes: 280 values, lines end after the 100th and 200th.
    std::string expected = "const unsigned char song[] = {\r\n";
    char buf[16];
    for (int i = 0; i < 280; ++i) {
        int v = i % 4 == 0 ? 0x00 : i % 4 == 1 ? 0x90 : i % 4 == 2 ? i / 4 : 0x40;
        std::snprintf(buf, sizeof buf, (i + 1) % 100 ? "0x%02X, " : "0x%02X,\r\n", v);
        expected += buf;
    }
    expected += "0x00, 0xFF};\r\n";
    EXPECT_EQ(text, expected);
}

TEST(MidiRaw, BinaryKeepsTheFileBehindItsLength) {
    Bytes f = midi_file({kEndTrack});
    OutFile out;
    out.open_memory(OutForm::Binary);
    write_raw_sbg(f.data(), f.size(), out, "x");
    out.close();
    Bytes b = out.memory();
    ASSERT_EQ(b.size(), 12 + f.size());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "sbg ");
    EXPECT_EQ(conv::le32(b, 4), f.size() + 4);
    EXPECT_EQ(conv::le32(b, 8), f.size());
    EXPECT_EQ(Bytes(b.begin() + 12, b.end()), f);
}

TEST(MidiRaw, TextFormOfOneByteFillsTheReservedLine) {
    std::string text = text_of(Bytes{0x4D}, true);
    std::string reserved = "0x01, 0x00, 0x00, 0x00," + std::string(256 - 23, ' ');
    EXPECT_EQ(text, "const unsigned char song[] = {\r\n" + reserved + "\r\n0x4D, };");
}

TEST(MidiRaw, TextFormBreaksAfterEveryThirtySecondValue) {
    Bytes f(40, 0xAB);
    std::string text = text_of(f, true);
    std::string line32, line8;
    for (int i = 0; i < 31; ++i) line32 += "0xAB, ";
    line32 += "0xAB,\r\n";
    for (int i = 0; i < 8; ++i) line8 += "0xAB, ";
    std::string reserved = "0x28, 0x00, 0x00, 0x00," + std::string(256 - 23, ' ') + "\r\n";
    EXPECT_EQ(text, "const unsigned char song[] = {\r\n" + reserved + line32 + line8 + "};");
}

struct MediumCase {
    Medium medium;
    OutForm form;
    const char* name;
    const char* head;  // the target's first bytes
};

class MidiExport : public ::testing::TestWithParam<MediumCase> {};

TEST_P(MidiExport, MediumPicksConversionOrRawCopy) {
    conv::TempDir t;
    Bytes f = midi_file({kEndTrack});
    conv::write_bytes(t.path("in.mid"), f);
    Outcome o = export_midi(t.path("in.mid"), t.path(GetParam().name), GetParam().form, GetParam().medium);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.message, "모두 끝났습니다");
    std::string out = conv::read_text(t.path(GetParam().name));
    EXPECT_EQ(out.compare(0, strlen(GetParam().head), GetParam().head), 0) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiExport,
    ::testing::Values(MediumCase{Medium::Card, OutForm::Binary, "a.sbg", "sbg \x02"},
                      MediumCase{Medium::Virtual, OutForm::Binary, "a.sbg", "sbg \x1E"},
                      MediumCase{Medium::Card, OutForm::Text, "a.txt", "const unsigned char a[] = {\r\n0x00, 0xFF}"},
                      MediumCase{Medium::Virtual, OutForm::Text, "a.txt",
                                 "const unsigned char a[] = {\r\n0x1A, 0x00, 0x00, 0x00,   "}));

TEST(MidiExport, UncreatableTargetIsReported) {
    conv::TempDir t;
    conv::write_bytes(t.path("in.mid"), midi_file({kEndTrack}));
    Outcome o = export_midi(t.path("in.mid"), t.path("no/a.sbg"), OutForm::Binary, Medium::Card);
    EXPECT_EQ(o.code, kMidiCannotCreate);
    EXPECT_EQ(o.caption, "오류");
}

struct MidiInspectCase {
    const char* label;
    Bytes bytes;
    const char* message;  // nullptr: success
    std::vector<std::string> lines;
};

class MidiInspect : public ::testing::TestWithParam<MidiInspectCase> {};

TEST_P(MidiInspect, ChecksTheHeader) {
    const MidiInspectCase& c = GetParam();
    conv::TempDir t;
    conv::write_bytes(t.path("x.mid"), c.bytes);
    std::vector<std::string> lines{"stale"};
    Outcome o = inspect_midi(t.path("x.mid"), lines);
    if (c.message) {
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.caption, "오류");
    } else {
        EXPECT_TRUE(o.ok());
    }
    EXPECT_EQ(lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiInspect,
    ::testing::Values(
        MidiInspectCase{"format1", midi_file({kEndTrack, kEndTrack, kEndTrack}, 96), nullptr,
                    {"Midi Format 1", "Track Number : 3", "Beat Per Minute : 96"}},
        MidiInspectCase{"empty", {}, "읽을 수 있는 형식의 파일이 아닙니다", {}},
        MidiInspectCase{"not_midi", Bytes(20, 'x'), "인식할 수 없는 미디 파일입니다", {}},
        MidiInspectCase{"format0", midi_file({kEndTrack}, 480, 0), nullptr,
                        {"Midi Format 0", "Track Number : 1", "Beat Per Minute : 480"}},
        MidiInspectCase{"format2", midi_file({kEndTrack, kEndTrack}, 480, 2), kMsgFormat2, {}},
        MidiInspectCase{"format3", midi_file({kEndTrack}, 480, 3), "MIDIFORMAT 1 형식의 파일만을 지원합니다", {}}),
    [](const auto& info) { return std::string(info.param.label); });

// A format 0 file (every channel in its one track, tempo included)
// converts to the bytes of the same track in a format 1 file, in both
// media and forms.
TEST(MidiExport, FormatZeroConvertsLikeOneTrackFormatOne) {
    const Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo
                         0x00, 0xC1, 0x05,                          // program change, channel 2
                         0x00, 0x90, 0x3C, 0x64,                    // note on, channel 1
                         0x00, 0x91, 0x40, 0x50,                    // note on, channel 2
                         0x60, 0x80, 0x3C, 0x00,                    // note off
                         0x10, 0x41, 0x00,                          // running status: note on velocity 0
                         0x00, 0xFF, 0x2F, 0x00};
    conv::TempDir t0, t1;  // same target name, so the same array name
    conv::write_bytes(t0.path("in.mid"), midi_file({track}, 96, 0));
    conv::write_bytes(t1.path("in.mid"), midi_file({track}, 96, 1));
    for (Medium medium : {Medium::Card, Medium::Virtual}) {
        for (OutForm form : {OutForm::Binary, OutForm::Text}) {
            ASSERT_TRUE(export_midi(t0.path("in.mid"), t0.path("a.out"), form, medium).ok());
            ASSERT_TRUE(export_midi(t1.path("in.mid"), t1.path("a.out"), form, medium).ok());
            Bytes zero = conv::read_bytes(t0.path("a.out")), one = conv::read_bytes(t1.path("a.out"));
            if (medium == Medium::Virtual) {
                // The raw copy keeps the file: only its format word differs.
                ASSERT_EQ(zero.size(), one.size());
                size_t diffs = 0;
                for (size_t i = 0; i < zero.size(); ++i) diffs += zero[i] != one[i];
                EXPECT_EQ(diffs, 1u);
            } else {
                EXPECT_EQ(zero, one);
                EXPECT_GT(zero.size(), 20u);
            }
        }
    }
}
