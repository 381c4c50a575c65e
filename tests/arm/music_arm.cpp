// The music player's font reader, song reader and voices on the processor:
// a converted song rendered as the sound thread renders it, its notes
// measured from the samples (onset and pitch), a panned voice's sides
// against the same voice in mono, and the font call.
#include <stdlib.h>
#include <string.h>

#include "../sound/tiny_font.h"
#include "harness.h"
#include "yxlib.h"
#include "yxsound/midi_internal.h"

namespace {

const uint32_t kSamples = 22050;  // one second of a 440 Hz sine
alignas(4) unsigned char g_font[2 * kSamples + 8192];
const int kRate = 22050;
const int kFrames = kRate;  // one second rendered
int g_acc[kFrames];
MidiSong g_song;
MidiSynth g_synth;

// "sbg ", S, then: tempo 1 ms a tick, key 57 on at 100 ms and off at 300 ms,
// key 81 on at 500 ms and off at 700 ms, end at 800 ms.
const unsigned char kSong[] = {
    's', 'b', 'g', ' ', 36, 0, 0, 0,
    0x00, 0xF1, 10, 0, 0, 0,
    0x64, 0x90, 57, 100,
    0x81, 0x48, 0x80, 57, 0x40,
    0x81, 0x48, 0x90, 81, 100,
    0x81, 0x48, 0x80, 81, 0x40,
    0x64, 0xFF, 0, 0, 0};

void render_song() {
    memset(g_acc, 0, sizeof g_acc);
    int done = 0;
    while (done < kFrames) {
        while (midi_song_frames_to_event(&g_song, kFrames - done) == 0) {
            MidiEvent e = midi_song_take(&g_song);
            if (e.kind == MIDI_EV_END) {
                midi_synth_release_all(&g_synth);
                midi_synth_render(&g_synth, g_acc + done, kFrames - done, 0);
                return;
            }
            midi_synth_event(&g_synth, &e);
        }
        int n = midi_song_frames_to_event(&g_song, kFrames - done);
        midi_song_advance(&g_song, n);
        midi_synth_render(&g_synth, g_acc + done, n, 0);
        done += n;
    }
}

int first_above(int from, int level) {
    for (int i = from; i < kFrames; ++i)
        if (abs(g_acc[i] >> 10) > level) return i;
    return -1;
}

// Frequency by rising zero crossings over [from, to), in centi-hertz.
long centi_hz(int from, int to) {
    long first = -1, last = -1, crossings = 0;
    for (int i = from + 1; i < to; ++i)
        if (g_acc[i - 1] < 0 && g_acc[i] >= 0) {
            if (first < 0) first = i;
            last = i;
            ++crossings;
        }
    if (crossings < 2 || last == first) return 0;
    return (crossings - 1) * 100L * kRate / (last - first);
}

}  // namespace

ARM_TEST(music_notes_start_on_time_in_tune) {
    tiny_font(g_font, kSamples, 22050.0 / 440.0);
    MidiFont font;
    CHECK_EQ(midi_font_check(g_font, tiny_font_size(kSamples), &font), 0);
    CHECK_EQ(midi_song_open(&g_song, kSong, sizeof kSong, kRate), 0);
    midi_synth_reset(&g_synth, &font, kRate);
    render_song();
    const int due[2] = {kRate / 10, kRate / 2};
    const long hz[2] = {22000, 88000};  // keys 57 and 81
    for (int k = 0; k < 2; ++k) {
        int at = first_above(due[k] - kRate / 100, 1500);
        CHECK(at >= due[k] - kRate / 500 && at <= due[k] + kRate / 500);  // within 2 ms
        long f = centi_hz(at + kRate / 50, at + kRate * 18 / 100);
        CHECK(f > hz[k] * 99 / 100 && f < hz[k] * 101 / 100);
    }
    CHECK(first_above(kRate * 32 / 100, 50) > kRate * 49 / 100);  // silent 20 ms after the note ends
    CHECK_EQ(midi_synth_active(&g_synth), 0);
}

// A voice panned to one side plays that side at the level it has in mono
// (its share is whole) and, hard-panned, nothing on the other. Rendered in
// pieces of odd length so that both the two-frame passes and the last odd
// frame of a block are compared, with the release and the envelope's steps.
const int kPanFrames = 3000;
int g_mono[kPanFrames];
int g_stereo[2 * kPanFrames];
MidiSynth g_synth2;

void render_pieces(MidiSynth* s, int* acc, int stereo) {
    for (int done = 0; done < kPanFrames;) {
        int n = kPanFrames - done < 37 ? kPanFrames - done : 37;
        if (done <= 1500 && done + n > 1500) midi_synth_release_all(s);
        midi_synth_render(s, acc + (stereo ? 2 * done : done), n, stereo);
        done += n;
    }
}

ARM_TEST(music_panned_voice_sides_match_mono) {
    tiny_font(g_font, kSamples, 22050.0 / 440.0);
    MidiFont font;
    CHECK_EQ(midi_font_check(g_font, tiny_font_size(kSamples), &font), 0);
    const struct {
        unsigned char pan;
        int full;  // the side at the mono level: 0 left, 1 right
        bool other_silent;
    } cases[] = {{0, 0, true}, {20, 0, false}, {100, 1, false}, {127, 1, true}};
    for (const auto& c : cases) {
        memset(g_mono, 0, sizeof g_mono);
        memset(g_stereo, 0, sizeof g_stereo);
        MidiSynth* synths[2] = {&g_synth, &g_synth2};
        for (MidiSynth* s : synths) {
            midi_synth_reset(s, &font, kRate);
            MidiEvent pan = {MIDI_EV_CHANNEL, 0xB3, 10, c.pan, 0};
            MidiEvent on1 = {MIDI_EV_CHANNEL, 0x93, 57, 100, 0};
            MidiEvent on2 = {MIDI_EV_CHANNEL, 0x93, 76, 70, 0};
            midi_synth_event(s, &pan);
            midi_synth_event(s, &on1);
            midi_synth_event(s, &on2);
        }
        render_pieces(&g_synth, g_mono, 0);
        render_pieces(&g_synth2, g_stereo, 1);
        int differ = 0, other = 0, heard = 0;
        for (int i = 0; i < kPanFrames; ++i) {
            differ += g_stereo[2 * i + c.full] != g_mono[i];
            other += g_stereo[2 * i + 1 - c.full] != 0;
            heard += g_mono[i] != 0;
        }
        CHECK_EQ(differ, 0);
        CHECK(heard > kPanFrames / 2);
        if (c.other_silent)
            CHECK_EQ(other, 0);
        else
            CHECK(other > kPanFrames / 2);
    }
}

ARM_TEST(music_font_call_takes_good_fonts_only) {
    tiny_font(g_font, 64, 50.0);
    CHECK_EQ(YxMidiFontSet(g_font), YXC_EPCM_OK);
    g_font[0] = 'x';
    CHECK_EQ(YxMidiFontSet(g_font), YXC_EPCM_BAD_FONT);
    CHECK_EQ(YxMidiStatusGet(nullptr), YXC_MIDISTATUS_READY);
}
