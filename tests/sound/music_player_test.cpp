// The music player on the deterministic machine: songs made by the kit's
// converter, a font made by the kit's builder, and what the sound hardware
// really played, measured from its samples.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "host_sound.h"
#include "soundfont/sf2.h"
#include "music_fixtures.h"
#include "sound_fixtures.h"
#include "test_machine.h"
#include "tiny_font.h"
#include "yxfw_sound.h"
#include "yxos/yxos_internal.h"
#include "yxsound/midi_internal.h"
#include "yxsound/yxsound_internal.h"

namespace {

using music::Note;

struct Recording {
    std::vector<short> units;
    int channels = 1;
    int rate = 0;
};
Recording g_rec;

void record(const short* units, size_t frames, int channels, int rate, void*) {
    g_rec.channels = channels;
    g_rec.rate = rate;
    g_rec.units.insert(g_rec.units.end(), units, units + frames * (size_t)channels);
}

long frames_recorded() { return (long)(g_rec.units.size() / (size_t)g_rec.channels); }

// What the console program does, step by step, on the machine.
struct Script {
    PCM_SR sr = PCM_M22;
    PCM_BIT bit = PCM_16BIT;
    std::vector<uint8_t> font, song;
    int repeat = 1;
    std::function<void()> during;  // runs once the song has started
    int font_result = -1;
    int status_after = -1;
    int played_after = -1;
};
Script* g_script;

void wait_until_ms(double ms) {
    while ((double)yxhost_now_ns() < ms * 1e6) YxThreadSleep(1);
}

void script_main(void*) {
    Script& s = *g_script;
    if (YxPcmInit(s.sr, s.bit) == 0) return;
    s.font_result = YxMidiFontSet(s.font.data());
    YxMidiPlay(s.song.data(), s.repeat);
    if (s.during) s.during();
    for (int i = 0; i < 20000 && YxMidiStatusGet(nullptr) != YXC_MIDISTATUS_READY; ++i) YxThreadSleep(1);
    s.status_after = YxMidiStatusGet(&s.played_after);
    for (;;) YxThreadSleep(50);
}

class MusicPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        g_rec = Recording{};
        yxhost_sound_set_sink(record, nullptr);
    }
    void TearDown() override { yxhost_sound_set_sink(nullptr, nullptr); }
    // Runs the script for SECONDS of machine time; the left channel.
    std::vector<short> run(Script& s, double seconds) {
        g_script = &s;
        yxtest_boot(script_main);
        uint64_t end = (uint64_t)(seconds * 1e9);
        while (yxhost_now_ns() < end) {
            if (yxhost_run_ticks(10) != YXHOST_RUN_TICKS) break;
        }
        return music::left_of(g_rec.units, g_rec.channels);
    }
};

const std::vector<Note> kMelody = {
    {0.050, 0.20, 45}, {0.300, 0.20, 57}, {0.550, 0.20, 69}, {0.800, 0.20, 81}};

// Onset within 2 ms of the song's time and the fundamental within 1% of the
// key's frequency, for every note of the melody.
void expect_melody(const std::vector<short>& x, int rate, double shift_s = 0, const char* what = "",
                   int threshold = 1500) {
    for (const Note& n : kMelody) {
        long due = std::lround((n.start + shift_s) * rate);
        long at = music::onset(x, due - rate / 100, threshold);
        ASSERT_GE(at, 0) << what << " key " << n.key;
        EXPECT_NEAR((double)(at - due) * 1000.0 / rate, 0.0, 2.0) << what << " key " << n.key;
        double hz = music::frequency(x, at + rate / 50, at + rate * 18 / 100, rate);
        EXPECT_NEAR(hz / music::key_hz(n.key), 1.0, 0.01) << what << " key " << n.key << " gave " << hz;
    }
}

std::vector<uint8_t> tail_of(const std::vector<uint8_t>& b, size_t from) {
    return std::vector<uint8_t>(b.begin() + (long)from, b.end());
}

TEST_F(MusicPlayer, NotesStartOnTimeAtTheirKeysPitchInEveryFormAndFormat) {
    const std::vector<uint8_t> midi = music::midi_file(kMelody);
    struct Case {
        const char* name;
        std::vector<uint8_t> song;
        PCM_SR sr;
        PCM_BIT bit;
        int rate;
    } cases[] = {
        {"converted M22/16", music::converted_sbg(midi), PCM_M22, PCM_16BIT, 22050},
        {"raw M22/16", music::raw_sbg(midi), PCM_M22, PCM_16BIT, 22050},
        {"MIDI file S22/16", midi, PCM_S22, PCM_16BIT, 22050},
        {"format 0 converted M11/8", music::converted_sbg(music::midi_file(kMelody, 0)), PCM_M11, PCM_8BIT, 11025},
        {"raw S44/16", music::raw_sbg(midi), PCM_S44, PCM_16BIT, 44100},
        // The arrays of the text forms: the bare stream, and N then the file.
        {"converted text form M22/16", tail_of(music::converted_sbg(midi), 8), PCM_M22, PCM_16BIT, 22050},
        {"raw text form M22/8", tail_of(music::raw_sbg(midi), 8), PCM_M22, PCM_8BIT, 22050},
    };
    for (Case& c : cases) {
        SetUp();
        Script s;
        s.sr = c.sr;
        s.bit = c.bit;
        s.font = music::sine_font();
        s.song = c.song;
        std::vector<short> x = run(s, 1.5);
        EXPECT_EQ(s.font_result, YXC_EPCM_OK) << c.name;
        EXPECT_EQ(g_rec.rate, c.rate) << c.name;
        EXPECT_EQ(g_rec.channels, (c.sr & 1) ? 2 : 1) << c.name;
        expect_melody(x, c.rate, 0, c.name);
        EXPECT_EQ(s.status_after, YXC_MIDISTATUS_READY) << c.name;
        EXPECT_EQ(s.played_after, 1) << c.name;
        // Between two notes the release has ended: silence.
        EXPECT_GE(music::onset(x, std::lround(0.27 * c.rate), 200), std::lround(0.298 * c.rate)) << c.name;
    }
}

TEST_F(MusicPlayer, EveryVoiceOfAChordSounds) {
    Script s;
    s.font = music::sine_font();
    s.song = music::converted_sbg(music::midi_file({{0.05, 0.4, 60}, {0.05, 0.4, 64}, {0.05, 0.4, 67}}));
    std::vector<short> x = run(s, 1.0);
    const int rate = 22050;
    long from = rate / 10, to = rate * 4 / 10;
    double absent = music::level_at(x, from, to, rate, music::key_hz(62));
    for (int key : {60, 64, 67}) EXPECT_GT(music::level_at(x, from, to, rate, music::key_hz(key)), 20 * absent) << key;
}

// More notes than voices: the newest notes take voices from the oldest and
// all of them sound; the player never has more voices than it was built with.
TEST_F(MusicPlayer, NotesBeyondTheVoicesStealTheOldest) {
    std::vector<Note> notes;
    for (int i = 0; i < YXCFG_MIDI_VOICES + 4; ++i) notes.push_back({0.05 + 0.01 * i, 0.5, 48 + i});
    Script s;
    s.font = music::sine_font();
    s.song = music::converted_sbg(music::midi_file(notes));
    std::vector<short> x = run(s, 1.2);
    const int rate = 22050;
    long from = rate * 35 / 100, to = rate / 2;
    double absent = music::level_at(x, from, to, rate, music::key_hz(47));
    int newest = 48 + YXCFG_MIDI_VOICES + 3;
    EXPECT_GT(music::level_at(x, from, to, rate, music::key_hz(newest)), 20 * absent);
    EXPECT_LT(music::level_at(x, from, to, rate, music::key_hz(48)), 2 * absent);  // stolen
    EXPECT_EQ(s.status_after, YXC_MIDISTATUS_READY);
}

// Pause holds the music, replay goes on where it was: with nothing else
// playing, the hardware's stream has the melody at the song's times.
TEST_F(MusicPlayer, PauseAndReplayResumeWhereTheSongStopped) {
    Script s;
    s.font = music::sine_font();
    s.song = music::converted_sbg(music::midi_file(kMelody));
    long held_at = -1, held_later = -1;
    int paused_status = -1;
    s.during = [&] {
        wait_until_ms(420);
        YxMidiPause();
        paused_status = YxMidiStatusGet(nullptr);
        wait_until_ms(520);
        held_at = frames_recorded();
        wait_until_ms(800);
        held_later = frames_recorded();
        YxMidiReplay();
    };
    std::vector<short> x = run(s, 2.0);
    EXPECT_EQ(paused_status, YXC_MIDISTATUS_PAUSED);
    EXPECT_EQ(held_at, held_later);
    expect_melody(x, 22050, 0, "paused");
    EXPECT_EQ(s.status_after, YXC_MIDISTATUS_READY);
}

TEST_F(MusicPlayer, StopSilencesTheMusicWithinOneChunk) {
    Script s;
    s.font = music::sine_font(2.0);
    s.song = music::converted_sbg(music::midi_file({{0.0, 1.5, 69}}));
    long at_stop = -1;
    int status = -1;
    s.during = [&] {
        wait_until_ms(300);
        at_stop = frames_recorded();
        YxMidiStop();
        status = YxMidiStatusGet(nullptr);
    };
    std::vector<short> x = run(s, 1.0);
    EXPECT_EQ(status, YXC_MIDISTATUS_READY);
    ASSERT_GT(at_stop, 0);
    // What was playing when stop came plays out (at most one chunk); after it
    // nothing.
    for (long i = at_stop + SNDMIXING_UNIT; i < (long)x.size(); ++i) ASSERT_EQ(x[(size_t)i], 0) << "frame " << i;
    EXPECT_GT(music::onset(x, at_stop - SNDMIXING_UNIT, 1500), 0);
}

TEST_F(MusicPlayer, RepeatsAndListsCountWhatTheyPlayed) {
    const std::vector<uint8_t> song = music::converted_sbg(music::midi_file({{0.02, 0.1, 69}}));
    Script s;
    s.font = music::sine_font();
    s.song = song;
    s.repeat = 3;
    run(s, 1.5);
    EXPECT_EQ(s.status_after, YXC_MIDISTATUS_READY);
    EXPECT_EQ(s.played_after, 3);

    SetUp();
    static std::vector<uint8_t> a, b;
    a = song;
    b = music::raw_sbg(music::midi_file({{0.02, 0.1, 57}}));
    static unsigned char* list[3];
    list[0] = a.data();
    list[1] = (unsigned char*)"not a song at all, it has no end of its own!";
    list[2] = b.data();
    Script l;
    l.font = music::sine_font();
    l.song = song;
    int played = -1, status = -1;
    l.during = [&] {
        YxMidiListPlay(list, 3);
        for (int i = 0; i < 2000 && YxMidiStatusGet(nullptr) != YXC_MIDISTATUS_READY; ++i) YxThreadSleep(1);
        status = YxMidiStatusGet(&played);
    };
    run(l, 2.0);
    EXPECT_EQ(status, YXC_MIDISTATUS_READY);
    EXPECT_EQ(played, 3);
}

// The channel messages the player follows, each heard in what it plays.
TEST_F(MusicPlayer, ChannelMessagesShapeTheSound) {
    const int rate = 22050;
    auto cc = [](uint32_t tick, int num, int val) {
        return music::Message{tick, {0xB0, (uint8_t)num, (uint8_t)val}};
    };
    struct Case {
        const char* name;
        PCM_SR sr;
        std::vector<Note> notes;
        std::vector<music::Message> extra;
        std::function<void(const std::vector<short>& left, const std::vector<short>& right)> check;
    } cases[] = {
        {"pitch bend up two semitones", PCM_M22, {{0.05, 0.3, 69}}, {{0, {0xE0, 0x7F, 0x7F}}},
         [&](const std::vector<short>& x, const std::vector<short>&) {
             EXPECT_NEAR(music::frequency(x, rate / 10, rate / 4, rate) / music::key_hz(71), 1.0, 0.01);
         }},
        {"bend range of 12 by RPN 0", PCM_M22, {{0.05, 0.3, 57}},
         {cc(0, 101, 0), cc(0, 100, 0), cc(0, 6, 12), {0, {0xE0, 0x00, 0x00}}},
         [&](const std::vector<short>& x, const std::vector<short>&) {
             EXPECT_NEAR(music::frequency(x, rate / 10, rate / 4, rate) / music::key_hz(45), 1.0, 0.01);
         }},
        {"volume 0 is silent", PCM_M22, {{0.05, 0.3, 69}}, {cc(0, 7, 0)},
         [&](const std::vector<short>& x, const std::vector<short>&) { EXPECT_EQ(music::onset(x, 0, 0), -1); }},
        {"expression halves the level", PCM_M22, {{0.05, 0.3, 69}}, {cc(0, 11, 90)},
         [&](const std::vector<short>& x, const std::vector<short>&) {
             int peak = 0;
             for (short v : x) peak = std::max(peak, std::abs((int)v));
             // full: 30000 * (100/127)^2 * (100/127)^2 * master 1/2
             double full = 30000.0 * std::pow(100.0 / 127, 4) / 2;
             EXPECT_NEAR(peak / full, std::pow(90.0 / 127, 2), 0.05);
         }},
        {"pan hard left leaves the right side silent", PCM_S22, {{0.05, 0.3, 69}}, {cc(0, 10, 0)},
         [&](const std::vector<short>& l, const std::vector<short>& r) {
             EXPECT_GT(music::onset(l, 0, 1500), 0);
             EXPECT_EQ(music::onset(r, 0, 0), -1);
         }},
        {"sustain holds a released note until the pedal lifts", PCM_M22, {{0.05, 0.1, 69}},
         {cc(0, 64, 127), cc(400, 64, 0)},
         [&](const std::vector<short>& x, const std::vector<short>&) {
             EXPECT_GT(music::onset(x, rate * 35 / 100, 1500), 0);  // held past its note off at 0.15 s
             long after = music::onset(x, rate * 45 / 100, 10);
             EXPECT_EQ(after, -1);  // and gone 50 ms after the pedal lifts at 0.4 s
         }},
    };
    for (Case& c : cases) {
        SetUp();
        Script s;
        s.sr = c.sr;
        s.font = music::sine_font();
        s.song = music::converted_sbg(music::midi_file(c.notes, 1, c.extra));
        run(s, 0.8);
        std::vector<short> left = music::left_of(g_rec.units, g_rec.channels), right;
        if (g_rec.channels == 2)
            for (size_t i = 1; i < g_rec.units.size(); i += 2) right.push_back(g_rec.units[i]);
        SCOPED_TRACE(c.name);
        c.check(left, right);
    }
}

// Music under PCM: a PCM sample that joins the music adds to it, the sum
// saturating, and the music alone is what it would have been.
alignas(2) unsigned short g_dc[2000];

TEST_F(MusicPlayer, PcmAddsToTheMusicAndTheSumSaturates) {
    const std::vector<uint8_t> song = music::converted_sbg(music::midi_file({{0.0, 0.3, 69, 127}}));
    for (unsigned short& w : g_dc) w = 0x8000 + 30000;
    Script alone;
    alone.font = music::sine_font();
    alone.song = song;
    std::vector<short> a = run(alone, 0.5);

    SetUp();
    Script both = alone;
    both.during = [] { YxPcmPlay(g_dc, (int)sizeof g_dc, 0); };
    std::vector<short> b = run(both, 0.5);
    ASSERT_EQ(a.size(), b.size());
    long first = -1;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            first = (long)i;
            break;
        }
    ASSERT_GE(first, 0);
    EXPECT_EQ(first % SNDMIXING_UNIT, 0);
    bool saturated = false;
    for (size_t i = 0; i < a.size(); ++i) {
        bool in_pcm = (long)i >= first && (long)i < first + 2000;
        int want = in_pcm ? std::clamp((int)a[i] + 30000, -32768, 32767) : a[i];
        ASSERT_EQ(b[i], want) << "frame " << i;
        saturated |= in_pcm && want == 32767;
    }
    EXPECT_TRUE(saturated);
}

// With a font set and the music over, the PCM path is what it is without
// music: the one-shot sample plays exactly its samples.
alignas(2) unsigned char g_oneshot[kOneShotBytes];

TEST_F(MusicPlayer, PcmAfterTheMusicPlaysExactlyItsSamples) {
    for (int i = 0; i < kOneShotBytes; ++i) g_oneshot[i] = oneshot_byte(i);
    Script s;
    s.bit = PCM_8BIT;
    s.font = music::sine_font();
    s.song = music::converted_sbg(music::midi_file({{0.0, 0.05, 69}}));
    long music_frames = -1;
    s.during = [&] {
        while (YxMidiStatusGet(nullptr) != YXC_MIDISTATUS_READY) YxThreadSleep(1);
        YxThreadSleep(50);
        music_frames = frames_recorded();
        YxPcmPlay((unsigned short*)g_oneshot, kOneShotBytes, 0);
    };
    std::vector<short> x = run(s, 1.0);
    ASSERT_GT(music_frames, 0);
    std::vector<short> after(x.begin() + music_frames, x.end());
    std::vector<short> expect;
    for (int i = 0; i < kOneShotBytes; ++i) expect.push_back(oneshot_unit(i));
    EXPECT_EQ(after, expect);
}

// YxPcmStop and YxPcmRemove end the PCM channels only: the music goes on.
TEST_F(MusicPlayer, StoppingThePcmChannelsLeavesTheMusic) {
    for (unsigned short& w : g_dc) w = 0x8000 + 1000;
    Script s;
    s.font = music::sine_font();
    s.song = music::converted_sbg(music::midi_file(kMelody));
    int after_stop = -1, after_remove = -1;
    s.during = [&] {
        YxPcmPlay(g_dc, (int)sizeof g_dc, 1);
        wait_until_ms(100);
        YxPcmStop();
        after_stop = YxMidiStatusGet(nullptr);
        YxPcmPlay(g_dc, (int)sizeof g_dc, 1);
        wait_until_ms(200);
        YxPcmRemove(g_dc);
        after_remove = YxMidiStatusGet(nullptr);
    };
    std::vector<short> x = run(s, 1.5);
    EXPECT_EQ(after_stop, YXC_MIDISTATUS_BUSY);
    EXPECT_EQ(after_remove, YXC_MIDISTATUS_BUSY);
    expect_melody(x, 22050, 0, "after the PCM stopped");
    EXPECT_EQ(s.status_after, YXC_MIDISTATUS_READY);
}

TEST_F(MusicPlayer, NothingPlaysWithoutAFontOrAFormat) {
    yxtest_boot_library();
    std::vector<uint8_t> song = music::converted_sbg(music::midi_file(kMelody));
    YxMidiPlay(song.data(), 1);
    EXPECT_EQ(YxMidiStatusGet(nullptr), YXC_MIDISTATUS_READY);
    std::vector<uint8_t> font = music::sine_font();
    EXPECT_EQ(YxMidiFontSet(font.data()), YXC_EPCM_OK);
    YxMidiPlay(song.data(), 1);  // no format yet
    EXPECT_EQ(YxMidiStatusGet(nullptr), YXC_MIDISTATUS_READY);
    EXPECT_EQ(_snd_srcexist, 0);
}

// A font built from a SoundFont 2 file (a sine sampled at 44100 Hz, so the
// build resamples it) plays the melody on time and in tune, and so does
// fluidsynth from the same two files: both agree on onsets and pitches.
std::vector<uint8_t> s_font_bytes;

TEST_F(MusicPlayer, ASoundFont2BuildPlaysTheMelodyAsFluidsynthDoes) {
    const std::vector<uint8_t> sf2 = music::sine_sf2();
    yx::soundfont::Sf2File file;
    ASSERT_TRUE(yx::soundfont::read_sf2(sf2.data(), sf2.size(), &file));
    ASSERT_EQ(file.presets.size(), 1u);
    ASSERT_EQ(file.presets[0].zones.size(), 1u);
    EXPECT_EQ(file.samples[0].rate, 44100u);
    // A folder of its own: the build's work file goes beside its output.
    const std::string dir = music::scratch("sf2_build"), gmf = dir + "/sine.gmf";
    mkdir(dir.c_str(), 0700);
    ASSERT_TRUE(yx::soundfont::build_from_sf2(file, {0}, gmf).ok());
    s_font_bytes = music::read_file(gmf);
    std::remove(gmf.c_str());
    std::remove(yx::soundfont::editing_path_for(gmf).c_str());
    rmdir(dir.c_str());
    const std::vector<uint8_t> midi = music::midi_file(kMelody);
    Script s;
    s.font = s_font_bytes;
    s.song = music::converted_sbg(midi);
    std::vector<short> x = run(s, 1.5);
    EXPECT_EQ(s.font_result, YXC_EPCM_OK);
    expect_melody(x, 22050, 0, "kit");

    if (std::system("command -v fluidsynth >/dev/null 2>&1") != 0) GTEST_SKIP() << "fluidsynth is not installed";
    const std::string sf2_path = music::scratch("sine.sf2"), mid = music::scratch("melody.mid"),
                      wav = music::scratch("fluid.wav");
    ASSERT_TRUE(music::write_file(sf2_path, sf2));
    ASSERT_TRUE(music::write_file(mid, midi));
    std::string cmd = "fluidsynth -ni -q -g 1 -r 22050 -F " + wav + " " + sf2_path + " " + mid + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<short> f;
    int rate = 0, channels = 0;
    ASSERT_TRUE(music::read_wav(wav, &f, &rate, &channels));
    ASSERT_EQ(rate, 22050);
    int peak = 0;
    for (short v : f) peak = std::max(peak, std::abs((int)v));
    ASSERT_GT(peak, 100);
    // fluidsynth starts its notes a few milliseconds late, by its block of
    // 64 frames and its envelope: the same for every note. Against that one
    // offset each note is on time, and each is in tune.
    std::vector<double> late;
    for (const Note& n : kMelody) {
        long due = std::lround(n.start * rate);
        long at = music::onset(f, due - rate / 100, peak / 10);
        ASSERT_GE(at, 0) << n.key;
        late.push_back((double)(at - due) * 1000.0 / rate);
        double hz = music::frequency(f, at + rate / 50, at + rate * 18 / 100, rate);
        EXPECT_NEAR(hz / music::key_hz(n.key), 1.0, 0.01) << "fluidsynth key " << n.key << " gave " << hz;
    }
    double mean = 0;
    for (double l : late) mean += l / (double)late.size();
    EXPECT_LT(mean, 10.0);
    for (size_t i = 0; i < late.size(); ++i) EXPECT_NEAR(late[i], mean, 2.0) << "fluidsynth key " << kMelody[i].key;
}

// A real General MIDI SoundFont (Debian's fluid-soundfont-gm): every
// preset read, the piano built into a font the player takes.
TEST(MusicReaders, TheGeneralMidiSoundFontReadsAndBuilds) {
    const char* path = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    if (access(path, R_OK) != 0) GTEST_SKIP() << path << " is not installed (fluid-soundfont-gm)";
    yx::soundfont::Sf2File gm;
    ASSERT_TRUE(yx::soundfont::read_sf2_file(path, &gm).ok());
    EXPECT_GE(gm.presets.size(), 128u);
    int with_zones = 0;
    for (const auto& p : gm.presets) with_zones += !p.zones.empty();
    EXPECT_EQ(with_zones, (int)gm.presets.size());
    const std::string dir = music::scratch("gm_build"), gmf = dir + "/piano.gmf";
    mkdir(dir.c_str(), 0700);
    ASSERT_TRUE(yx::soundfont::build_from_sf2(gm, {0, 128 * 128}, gmf).ok());
    std::vector<uint8_t> font = music::read_file(gmf);
    std::remove(gmf.c_str());
    std::remove(yx::soundfont::editing_path_for(gmf).c_str());
    rmdir(dir.c_str());
    MidiFont f;
    ASSERT_EQ(midi_font_check(font.data(), (uint32_t)font.size(), &f), 0);
    EXPECT_EQ(f.presets, 2u);
    // Middle C of the piano and a kick of the drum kit each find a sample.
    MidiKeyHit hits[4];
    EXPECT_GE(midi_font_keys(&f, midi_font_preset(&f, 0, 0), 60, hits, 4), 1);
    EXPECT_GE(midi_font_keys(&f, midi_font_preset(&f, 128, 0), 36, hits, 4), 1);
}

// A note longer than its sample ends with the sample, at whatever step the
// key gives: the voice goes silent and reads nothing past the sample.
TEST(MusicSynth, ANoteEndsWithItsSampleAtEveryStep) {
    // Lengths around the ends of gain blocks (48 frames) at steps 1, 2, 4.
    for (uint32_t length : {1007u, 1008u, 1055u, 1056u, 1151u, 1152u}) {
        std::vector<uint16_t> bytes(tiny_font_size(length) / 2 + 1);
        unsigned char* gmf = (unsigned char*)bytes.data();
        tiny_font(gmf, length, 50.0);
        MidiFont font;
        ASSERT_EQ(midi_font_check(gmf, tiny_font_size(length), &font), 0);
        for (int key : {57, 69, 70, 81, 93, 105}) {
            static MidiSynth synth;
            midi_synth_reset(&synth, &font, 22050);
            MidiEvent on = {MIDI_EV_CHANNEL, 0x90, (unsigned char)key, 127, 0};
            midi_synth_event(&synth, &on);
            std::vector<int> acc(22050);
            for (size_t at = 0; at < acc.size(); at += 96) midi_synth_render(&synth, acc.data() + at, 96, 0);
            const double ratio = std::pow(2.0, (key - 69) / 12.0);
            const long end = (long)std::ceil(length / ratio);
            EXPECT_EQ(midi_synth_active(&synth), 0) << length << " key " << key;
            long last = -1;
            for (size_t i = 0; i < acc.size(); ++i)
                if (acc[i] != 0) last = (long)i;
            // The sine's last samples may be zeros: two of them at most.
            EXPECT_NEAR(last, end, 2 / ratio + 2) << length << " key " << key;
        }
    }
}

TEST(MusicReaders, CutSoundFont2FilesAreRefused) {
    const std::vector<uint8_t> sf2 = music::sine_sf2(0.01);
    yx::soundfont::Sf2File file;
    ASSERT_TRUE(yx::soundfont::read_sf2(sf2.data(), sf2.size(), &file));
    for (size_t len = 0; len < sf2.size(); len += 3) {
        std::vector<uint8_t> cut(sf2.begin(), sf2.begin() + (long)len);
        EXPECT_FALSE(yx::soundfont::read_sf2(cut.data(), cut.size(), &file)) << len;
    }
}

// The runner's --wav: the console program plays the song from the kit's
// files, headless on the deterministic clock, and the WAV holds the melody.
TEST(MusicRunner, TheWavHoldsTheMelodyOnTimeAndInTune) {
    const std::vector<uint8_t> midi = music::midi_file(kMelody);
    const std::string font = music::scratch("runner.gmf"), wav = music::scratch("runner.wav");
    ASSERT_TRUE(music::write_file(font, music::sine_font()));
    struct Case {
        const char* name;
        std::vector<uint8_t> song;
    } cases[] = {{"converted", music::converted_sbg(midi)}, {"raw", music::raw_sbg(midi)}};
    for (const Case& c : cases) {
        const std::string song = music::scratch(std::string("runner_") + c.name + ".sbg");
        ASSERT_TRUE(music::write_file(song, c.song));
        std::string cmd = "YX_MUSIC_SONG=" + song + " YX_MUSIC_FONT=" + font + " " + YX_MUSIC_APP +
                          " --ticks 1000 --wav " + wav + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << c.name;
        std::vector<short> x;
        int rate = 0, channels = 0;
        ASSERT_TRUE(music::read_wav(wav, &x, &rate, &channels)) << c.name;
        EXPECT_EQ(rate, 22050);
        EXPECT_EQ(channels, 1);
        EXPECT_GT(x.size(), (size_t)22050);
        expect_melody(x, rate, 0, c.name);
        std::remove(song.c_str());
        std::remove(wav.c_str());
    }
    std::remove(font.c_str());
}

// ---- the readers on their own ----

std::vector<MidiEvent> events_with_frames(const std::vector<uint8_t>& song, std::vector<long>* frames) {
    MidiSong s;
    std::vector<MidiEvent> out;
    if (midi_song_open(&s, song.data(), (uint32_t)song.size(), 22050) != 0) return out;
    long now = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        int n = midi_song_frames_to_event(&s, 1 << 20);
        midi_song_advance(&s, n);
        now += n;
        if (n == 1 << 20) continue;
        MidiEvent e = midi_song_take(&s);
        out.push_back(e);
        frames->push_back(now);
        if (e.kind == MIDI_EV_END) break;
    }
    return out;
}

TEST(MusicReaders, BothSongFormsGiveTheSameEventsAtTheSameFrames) {
    std::vector<music::Message> extra = {{100, {0xC0, 5}}, {150, {0xB0, 7, 90}}, {200, {0xE0, 0, 0x50}}};
    const std::vector<uint8_t> midi = music::midi_file(kMelody, 1, extra);
    std::vector<long> fc, fr, fm;
    std::vector<MidiEvent> c = events_with_frames(music::converted_sbg(midi), &fc);
    std::vector<MidiEvent> r = events_with_frames(music::raw_sbg(midi), &fr);
    std::vector<MidiEvent> m = events_with_frames(midi, &fm);
    // The converted stream carries its tempo as an event; the raw reader
    // applies it without one.
    auto channel_only = [](const std::vector<MidiEvent>& ev, const std::vector<long>& fr_in, std::vector<long>* f) {
        std::vector<std::vector<int>> out;
        for (size_t i = 0; i < ev.size(); ++i) {
            if (ev[i].kind == MIDI_EV_TEMPO) continue;
            out.push_back({ev[i].kind, ev[i].status, ev[i].d1, ev[i].d2});
            f->push_back(fr_in[i]);
        }
        return out;
    };
    std::vector<long> gc, gr, gm;
    auto cc = channel_only(c, fc, &gc), rr = channel_only(r, fr, &gr), mm = channel_only(m, fm, &gm);
    ASSERT_EQ(cc.size(), 4 + kMelody.size() * 2 - 1 + 1);  // 3 extras, 8 notes, end
    EXPECT_EQ(cc, rr);
    EXPECT_EQ(gc, gr);
    EXPECT_EQ(rr, mm);
    EXPECT_EQ(gr, gm);
    EXPECT_EQ(gc[0], std::lround(0.05 * 22050));  // the first note on, at 50 ms
    EXPECT_EQ(gc[3], std::lround(0.2 * 22050));   // the pitch bend at tick 200
}

// A tempo change halves the ticks after it (500000 to 250000 us a quarter
// note at tick 400): the note at tick 600 sounds at 500 ms, in both forms.
TEST(MusicReaders, ATempoChangeTimesTheTicksAfterIt) {
    const std::vector<uint8_t> midi =
        music::midi_file({{0.1, 0.1, 60}, {0.6, 0.1, 64}}, 1, {{400, {0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}}});
    for (const std::vector<uint8_t>& song : {music::converted_sbg(midi), music::raw_sbg(midi)}) {
        std::vector<long> frames;
        std::vector<MidiEvent> ev = events_with_frames(song, &frames);
        std::vector<long> ons;
        for (size_t i = 0; i < ev.size(); ++i)
            if (ev[i].kind == MIDI_EV_CHANNEL && (ev[i].status & 0xF0) == 0x90) ons.push_back(frames[i]);
        ASSERT_EQ(ons.size(), 2u);
        EXPECT_EQ(ons[0], 2205);   // 100 ms
        EXPECT_EQ(ons[1], 11025);  // 400 ms + 200 ticks of 0.5 ms
    }
}

TEST(MusicReaders, CutOrDamagedSongsEndWithoutReadingPastThem) {
    const std::vector<uint8_t> midi = music::midi_file(kMelody);
    for (const std::vector<uint8_t>& whole : {music::converted_sbg(midi), music::raw_sbg(midi), midi}) {
        for (size_t len = 0; len <= whole.size(); ++len) {
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + (long)len);
            cut.shrink_to_fit();
            MidiSong s;
            if (midi_song_open(&s, cut.data(), (uint32_t)cut.size(), 22050) != 0) continue;
            int guard = 0;
            for (; guard < 10000; ++guard) {
                midi_song_advance(&s, midi_song_frames_to_event(&s, 1 << 20));
                if (midi_song_frames_to_event(&s, 1) == 0 && midi_song_take(&s).kind == MIDI_EV_END) break;
            }
            EXPECT_LT(guard, 10000) << len;
        }
    }
}

TEST(MusicReaders, FontCheckRefusesDamagedFonts) {
    const std::vector<uint8_t> good = music::sine_font(0.1);
    MidiFont f;
    ASSERT_EQ(midi_font_check(good.data(), (uint32_t)good.size(), &f), 0);
    EXPECT_EQ(f.presets, 1u);
    EXPECT_EQ(f.rate, 22050u);
    // Every cut of the font is refused.
    for (size_t len = 0; len < good.size(); len += 7) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + (long)len);
        EXPECT_NE(midi_font_check(cut.data(), (uint32_t)cut.size(), &f), 0) << len;
    }
    auto patched = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[at + (size_t)i] = (uint8_t)(v >> (8 * i));
        return b;
    };
    const uint32_t def_at = good[20] | good[21] << 8 | good[22] << 16 | (uint32_t)good[23] << 24;
    const uint32_t preset = good[def_at + 8] | good[def_at + 9] << 8 | good[def_at + 10] << 16;
    // The console call has no length: it trusts the sizes a font declares,
    // so only the damage inside the declared extent is put to it.
    struct Case {
        const char* name;
        std::vector<uint8_t> font;
        bool extent_kept;
    } cases[] = {
        {"magic", patched(0, 0x666D7878), true},
        {"8-bit samples", patched(4, 8), true},
        {"sample area past the end", patched(28, 0x7FFFFFF0), false},
        {"def offset past the end", patched(20, 0xFFFFFFF0), false},
        {"preset count past the table", patched(16, 1000), true},
        {"preset offset outside", patched(def_at + 8, 4), true},
        {"sample reference outside", patched(preset + 20, 0xFFFFFFF0), true},
        {"odd sample reference", patched(preset + 20, 33), true},
        {"key count past the end", patched(preset + 28, 0xFFFF0000u), true},
    };
    yxtest_boot_library();
    for (Case& c : cases) {
        EXPECT_NE(midi_font_check(c.font.data(), (uint32_t)c.font.size(), &f), 0) << c.name;
        if (c.extent_kept) {
            EXPECT_EQ(YxMidiFontSet(c.font.data()), YXC_EPCM_BAD_FONT) << c.name;
        }
    }
    EXPECT_EQ(YxMidiFontSet(const_cast<uint8_t*>(good.data())), YXC_EPCM_OK);
}

}  // namespace
