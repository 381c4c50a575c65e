// Any bytes as a song (either ".sbg" form or a MIDI file): read to its end
// as the player reads it, every event given to a synthesizer with a small
// font, so that no song reads past its bytes, hangs or upsets the voices.
#include <cstdint>
#include <cstring>
#include <vector>

#include "yxsound/midi_internal.h"

namespace {

// A playing-form font of one preset: a 64-sample ramp on keys 24..119.
std::vector<uint16_t> tiny_font() {
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i))); };
    auto u16 = [&](uint32_t v) { b.push_back((uint8_t)v); b.push_back((uint8_t)(v >> 8)); };
    b.insert(b.end(), {'y', 'x', 'm', 'f'});
    u32(16); u32(22050); u32(1); u32(1);
    u32(32 + 4 + 128);  // def
    b.insert(b.end(), {'s', 'm', 'p', 'l'});
    u32(4 + 128);
    u32(128);
    for (int i = 0; i < 64; ++i) u16((uint32_t)(i * 512));
    b.insert(b.end(), {'d', 'e', 'f', ' '});
    const uint32_t keys = 96;
    u32(4 + 16 + 4 + 4 + 4 + 4 + keys * 40);
    u32(32 + 4 + 128 + 8 + 4);
    for (int i = 0; i < 16; ++i) b.push_back(0);
    u32(1); u32(32); u32(1);
    u16(0); u16(keys);
    for (uint32_t k = 24; k < 24 + keys; ++k) {
        u16(k); u16(0); u32(65536);
        for (uint32_t v : {0u, 10u, 6553u, 5u, 5u, 0u, 20u, 3276u}) u32(v);
    }
    std::vector<uint16_t> out((b.size() + 1) / 2);
    std::memcpy(out.data(), b.data(), b.size());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint16_t> font_bytes = tiny_font();
    static MidiFont font;
    static bool font_ok = midi_font_check((const unsigned char*)font_bytes.data(),
                                          (uint32_t)(font_bytes.size() * 2), &font) == 0;
    if (!font_ok) __builtin_trap();
    std::vector<uint8_t> copy(data, data + size);  // exactly SIZE bytes
    static MidiSong song;
    if (midi_song_open(&song, copy.data(), (uint32_t)size, 22050) != 0) return 0;
    static MidiSynth synth;
    midi_synth_reset(&synth, &font, 22050);
    int acc[2 * 96];
    for (int chunk = 0; chunk < 2000; ++chunk) {
        int done = 0;
        while (done < 96) {
            while (midi_song_frames_to_event(&song, 96 - done) == 0) {
                MidiEvent e = midi_song_take(&song);
                if (e.kind == MIDI_EV_END) return 0;
                midi_synth_event(&synth, &e);
            }
            int n = midi_song_frames_to_event(&song, 96 - done);
            midi_song_advance(&song, n);
            std::memset(acc, 0, sizeof acc);
            midi_synth_render(&synth, acc, n, chunk & 1);
            done += n;
        }
    }
    return 0;
}
