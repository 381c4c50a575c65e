// Instructions the music costs on the processor: 16 voices rendered into
// mono and stereo chunks at 22050 Hz, per voice and output frame, and the
// share of the console's 31 million instructions a second that 16 voices
// take. Run under qemu with -icount shift=0, where the millisecond count
// counts millions of instructions (bench/arm-music-cost.sh runs it).
#include <stdio.h>

#include "../sound/tiny_font.h"
#include "yxlib.h"
#include "yxsound/midi_internal.h"

namespace {

const int kVoices = 16;
const int kFrames = 96;
const int kChunks = 2000;
alignas(4) unsigned char g_font[10 * 22050 * 2 + 8192];
MidiSynth g_synth;
int g_acc[2 * kFrames];

void start_voices(const MidiFont* font, bool panned) {
    midi_synth_reset(&g_synth, font, 22050);
    for (int i = 0; i < kVoices; ++i) {
        if (panned) {
            MidiEvent pan = {MIDI_EV_CHANNEL, (unsigned char)(0xB0 | i), 10, (unsigned char)(i < 8 ? 20 : 100), 0};
            midi_synth_event(&g_synth, &pan);
        }
        MidiEvent on = {MIDI_EV_CHANNEL, (unsigned char)(0x90 | (i % 16)), (unsigned char)(40 + 2 * i), 100, 0};
        midi_synth_event(&g_synth, &on);
    }
}

// Instructions for kChunks chunks of VOICES voices (16 or none).
unsigned long long render(const MidiFont* font, int stereo, bool voices, bool panned) {
    if (voices)
        start_voices(font, panned);
    else
        midi_synth_reset(&g_synth, font, 22050);
    unsigned t0 = YxTickCountGet();
    for (int c = 0; c < kChunks; ++c) {
        for (int i = 0; i < kFrames * (stereo ? 2 : 1); ++i) g_acc[i] = 0;
        midi_synth_render(&g_synth, g_acc, kFrames, stereo);
    }
    return (unsigned long long)(YxTickCountGet() - t0) * 1000000ull;
}

}  // namespace

extern "C" void YxMain(void*) {
    const uint32_t samples = 10 * 22050;  // longer than the run: no voice ends
    if (tiny_font_size(samples) > sizeof g_font) return;
    tiny_font(g_font, samples, 22050.0 / 440.0);
    MidiFont font;
    if (midi_font_check(g_font, tiny_font_size(samples), &font) != 0) {
        printf("music cost: font refused\n");
        return;
    }
    const char* names[3] = {"mono", "stereo, voices in the centre", "stereo, voices panned"};
    for (int kind = 0; kind < 3; ++kind) {
        int stereo = kind > 0;
        unsigned long long with = render(&font, stereo, true, kind == 2);
        int sounding = midi_synth_active(&g_synth);
        unsigned long long base = render(&font, stereo, false, false);
        if (sounding != kVoices) {
            printf("music cost: %d voices sounded to the end, not %d\n", sounding, kVoices);
            return;
        }
        unsigned long long per_voice_frame_x100 = (with - base) * 100ull / (kVoices * (unsigned long long)kFrames * kChunks);
        // One second of 16 voices at 22050 Hz against 31 million instructions.
        unsigned long long per_second = (with - base) * 22050ull / ((unsigned long long)kFrames * kChunks);
        printf("music %s: %llu.%02llu instructions per voice and output frame; 16 voices at 22050 Hz take %llu.%llu%% of 31 M/s\n",
               names[kind], per_voice_frame_x100 / 100, per_voice_frame_x100 % 100,
               per_second * 100 / 31000000ull, per_second * 1000 / 31000000ull % 10);
    }
}
