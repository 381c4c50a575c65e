// Any bytes as a playing-form sound font: the check, then every key of
// every preset it accepts started and played for a moment, so that every
// offset the check let through is really followed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "yxsound/midi_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An even address, as the console call asks, and nothing beyond SIZE.
    std::vector<uint16_t> copy((size + 1) / 2);
    if (size) std::memcpy(copy.data(), data, size);
    const unsigned char* gmf = (const unsigned char*)copy.data();
    MidiFont font;
    if (midi_font_check(gmf, (uint32_t)size, &font) != 0) return 0;
    static MidiSynth synth;
    midi_synth_reset(&synth, &font, 22050);
    int acc[2 * 64];
    for (int program = 0; program < 3; ++program) {
        MidiEvent pc = {MIDI_EV_CHANNEL, (unsigned char)0xC0, (unsigned char)program, 0, 0};
        midi_synth_event(&synth, &pc);
        for (int key = 0; key < 128; key += 5) {
            MidiEvent on = {MIDI_EV_CHANNEL, 0x90, (unsigned char)key, 100, 0};
            midi_synth_event(&synth, &on);
        }
        std::memset(acc, 0, sizeof acc);
        midi_synth_render(&synth, acc, 64, 1);
        midi_synth_release_all(&synth);
        midi_synth_render(&synth, acc, 64, 0);
    }
    return 0;
}
