// Any bytes as a song (either ".sbg" form or a MIDI file): read to its end
// as the player reads it, every event given to a synthesizer with a small
// font, so that no song reads past its bytes, hangs or upsets the voices.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tiny_font.h"
#include "yxsound/midi_internal.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint16_t> font_bytes(tiny_font_size(64) / 2 + 1);
    static MidiFont font;
    static bool font_ok = (tiny_font((unsigned char*)font_bytes.data(), 64, 50.0),
                           midi_font_check((const unsigned char*)font_bytes.data(), tiny_font_size(64), &font) == 0);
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
