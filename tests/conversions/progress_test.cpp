// What the exports tell the progress dialog: its range and where it ends.
#include <gtest/gtest.h>

#include "conv_support.h"
#include "midi/midi.h"
#include "sound/mp3.h"
#include "sound/wav.h"

using namespace yx;
using conv::Bytes;

namespace {

// Keeps what an export reports. The fields start at -1, so a range or position that was never set
// differs from a real 0, and a first position of 0 passes the order check.
struct Recorder : Progress {
    int64_t lo = -1, hi = -1, last = -1;
    int calls = 0;
    void set_range(int64_t l, int64_t h) override {
        lo = l;
        hi = h;
    }
    void set_pos(int64_t p) override {
        EXPECT_GE(p, last);  // never backwards
        last = p;
        ++calls;
    }
};

}  // namespace

TEST(ExportProgress, WavRunsOverTheDataBytes) {
    conv::TempDir t;
    // 200000 bytes are 50000 stereo frames of 16 bits; the range asked for below is in bytes.
    conv::write_bytes(t.path("in.wav"), conv::make_wav(2, 8000, 16, Bytes(200000, 7)));
    Recorder r;
    ASSERT_TRUE(sound::export_wav(t.path("in.wav"), t.path("o.sef"), OutForm::Binary, Medium::Card, &r).ok());
    EXPECT_EQ(r.lo, 0);
    EXPECT_EQ(r.hi, 200000);
    EXPECT_EQ(r.last, 200000);
    EXPECT_GT(r.calls, 1);
}

TEST(ExportProgress, MidiCountsEndedTracks) {
    // Delta time 0 and the end-of-track event, the shortest valid track.
    const Bytes track{0x00, 0xFF, 0x2F, 0x00};
    // Format 1, three tracks, 0x01E0 = 480 ticks to a quarter note. The track count must match the
    // loop below.
    Bytes f{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0x01, 0xE0};
    for (int i = 0; i < 3; ++i) {
        f.insert(f.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 4});
        f.insert(f.end(), track.begin(), track.end());
    }
    Recorder r;
    OutFile out;
    out.open_memory(OutForm::Binary);
    midi::write_converted_sbg(f.data(), f.size(), out, "x", &r);
    EXPECT_EQ(r.hi, 3);
    EXPECT_EQ(r.last, 3);
}

TEST(ExportProgress, Mp3CountsSixteenKilobyteBlocks) {
    conv::TempDir t;
    Bytes mp3(40000, 0);
    // FF FB 90 opens an MPEG-1 Layer III frame of 128 kbit/s at 44100 Hz; the rest stays zero.
    mp3[0] = 0xFF;
    mp3[1] = 0xFB;
    mp3[2] = 0x90;
    conv::write_bytes(t.path("a.mp3"), mp3);
    sound::Mp3Info info;
    ASSERT_TRUE(sound::inspect_mp3(t.path("a.mp3"), info));
    Recorder r;
    ASSERT_TRUE(sound::export_mp3(t.path("a.mp3"), t.path("a.smp"), OutForm::Binary, info, &r).ok());
    EXPECT_EQ(r.hi, 3);  // 10000 words: two whole blocks of 4096 and a part
    EXPECT_EQ(r.last, 3);
}
