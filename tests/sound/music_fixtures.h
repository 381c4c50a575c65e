// Songs, sound fonts and sound analysis for the music tests: MIDI files
// written note by note, converted to ".sbg" by the kit's own converter, a
// font of generated waves written by the kit's own sound-font builder, and
// onset and pitch measurement on rendered samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace music {

struct Note {
    double start, length;  // seconds
    int key, velocity = 100, channel = 0;
};

// One MIDI file message at an absolute tick.
struct Message {
    uint32_t tick;
    std::vector<uint8_t> bytes;
};

// A MIDI file of format 1 (a tempo track, then one track of notes) or 0.
// The tempo is 500000 us a quarter note at division 500: a tick is exactly
// 1 ms, which the converter's 100 us tick unit keeps exact.
std::vector<uint8_t> midi_file(const std::vector<Note>& notes, int format = 1,
                               const std::vector<Message>& extra = {});
inline constexpr int kDivision = 500;

// The song as the sound utility exports it in card mode (converted stream)
// and in virtual-card mode (raw copy), binary form.
std::vector<uint8_t> converted_sbg(const std::vector<uint8_t>& midi);
std::vector<uint8_t> raw_sbg(const std::vector<uint8_t>& midi);

// A playing-form font from the kit's builder: one sine sample at key 69
// (440 Hz) lasting SECONDS, on keys 24..119, attack 1 ms, release 20 ms.
// With a program, the layer value (bank * 128 + program) is set.
std::vector<uint8_t> sine_font(double seconds = 1.0, int layer_value = 0);

// A SoundFont 2 file with one preset (bank 0, program 0): a 440 Hz sine
// sampled at 44100 Hz, root key 69, on every key, release 20 ms.
std::vector<uint8_t> sine_sf2(double seconds = 1.0);

// Key frequency, key 69 = 440 Hz.
double key_hz(int key);

// Where a note starts: the first frame from FROM on whose magnitude
// exceeds THRESHOLD, or -1.
long onset(const std::vector<short>& x, long from, int threshold);
// Fundamental by zero crossings over [from, to), Hz.
double frequency(const std::vector<short>& x, long from, long to, int rate);
// Level of the frequency HZ in [from, to), Hann-windowed, relative.
double level_at(const std::vector<short>& x, long from, long to, int rate, double hz);

// The left channel of interleaved frames.
std::vector<short> left_of(const std::vector<short>& units, int channels);

// WAV files: 16-bit PCM, any channel count; the samples of channel 0.
bool read_wav(const std::string& path, std::vector<short>* left, int* rate, int* channels);

std::string scratch(const std::string& name);
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_file(const std::string& path);

}  // namespace music
