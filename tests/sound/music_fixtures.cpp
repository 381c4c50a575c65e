/*
 * Builds small songs and one-tone sound fonts as byte vectors, and measures the sound that comes
 * back from playing them. Notes become a standard MIDI file, which the exporters can turn into a
 * converted or raw song. The playing-form font goes through the soundfont builder, while the SF2
 * font is written by hand, record by record. On the measuring side, a WAV file is reduced to its
 * left channel, and the onset, pitch and level functions work on such a vector of samples with
 * positions counted in samples.
 */
#include "music_fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "export/out_file.h"
#include "midi/midi.h"
#include "scratch_file.h"
#include "soundfont/soundfont.h"

namespace music {

namespace {

// Seven bits go in each byte, highest group first, with the top bit set on all but the last. The
// groups are collected lowest first and then reversed: 500 gives 0x74, then 0x83, and is written
// as 83 74. Five bytes are enough for 32 bits.
void put_varlen(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while (v >>= 7) tmp[n++] = 0x80 | (v & 0x7F);
    while (n) out.push_back(tmp[--n]);
}

void put_be(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back((uint8_t)(v >> (8 * i)));
}

std::vector<uint8_t> track(std::vector<Message> msgs) {
    // The sort must be stable: messages on the same tick keep the order in which they were added,
    // so a note's end stays ahead of a later note that starts on that tick.
    std::stable_sort(msgs.begin(), msgs.end(), [](const Message& a, const Message& b) { return a.tick < b.tick; });
    std::vector<uint8_t> data;
    uint32_t now = 0;
    for (const Message& m : msgs) {
        put_varlen(data, m.tick - now);
        now = m.tick;
        data.insert(data.end(), m.bytes.begin(), m.bytes.end());
    }
    // A track has to close with the end-of-track event, here with no delay after the last message.
    put_varlen(data, 0);
    data.insert(data.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
    // The length counts the events alone, not the eight bytes of the chunk head, which is why the
    // events are gathered in a vector of their own.
    put_be(chunk, (uint32_t)data.size(), 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

// One tick is taken as a millisecond. That agrees with the tempo of 500000 us per quarter note
// only while kDivision is 500.
uint32_t ticks(double seconds) { return (uint32_t)std::lround(seconds * 1000.0); }

std::vector<uint8_t> memory_export(bool raw, const std::vector<uint8_t>& midi) {
    yx::OutFile out;
    out.open_memory(yx::OutForm::Binary);
    if (raw)
        yx::midi::write_raw_sbg(midi.data(), midi.size(), out, "song");
    else
        yx::midi::write_converted_sbg(midi.data(), midi.size(), out, "song");
    out.close();
    return out.memory();
}

}  // namespace

std::vector<uint8_t> midi_file(const std::vector<Note>& notes, int format, const std::vector<Message>& extra) {
    std::vector<Message> tempo = {{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}};  // 500000 us
    // Extra messages go in ahead of the notes, so after the stable sort a program change at tick 0
    // still comes before a note starting at tick 0.
    std::vector<Message> music = extra;
    for (const Note& n : notes) {
        uint8_t ch = (uint8_t)n.channel;
        // The channel is merged into the low four bits of the status byte and must be 0 to 15; key
        // and velocity must stay below 128. Nothing here checks them.
        music.push_back({ticks(n.start), {(uint8_t)(0x90 | ch), (uint8_t)n.key, (uint8_t)n.velocity}});
        music.push_back({ticks(n.start + n.length), {(uint8_t)(0x80 | ch), (uint8_t)n.key, 0x40}});
    }
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    put_be(file, (uint32_t)format, 2);
    // Format 0 puts everything in one track; otherwise the tempo gets the first track and the
    // music the second.
    put_be(file, format == 0 ? 1 : 2, 2);
    put_be(file, kDivision, 2);
    std::vector<std::vector<uint8_t>> tracks;
    if (format == 0) {
        music.insert(music.begin(), tempo.begin(), tempo.end());
        tracks.push_back(track(music));
    } else {
        tracks.push_back(track(tempo));
        tracks.push_back(track(music));
    }
    for (const auto& t : tracks) file.insert(file.end(), t.begin(), t.end());
    return file;
}

std::vector<uint8_t> converted_sbg(const std::vector<uint8_t>& midi) { return memory_export(false, midi); }
std::vector<uint8_t> raw_sbg(const std::vector<uint8_t>& midi) { return memory_export(true, midi); }

std::vector<uint8_t> sine_font(double seconds, int layer_value) {
    const std::string dir = scratch("font_work");
    mkdir(dir.c_str(), 0700);
    std::vector<uint8_t> gmf;
    {
        // The builder lives in an inner block so that it is gone before rmdir, which removes only
        // an empty folder; the finished font is deleted for the same reason.
        yx::soundfont::Builder b(dir);
        if (!b.begin().ok()) return {};
        const int rate = 22050;
        std::vector<int16_t> wave((size_t)(seconds * rate));
        for (size_t i = 0; i < wave.size(); ++i)
            wave[i] = (int16_t)std::lround(30000 * std::sin(2 * M_PI * 440.0 * (double)i / rate));
        yx::soundfont::Sample s;
        std::snprintf(s.name, sizeof s.name, "sine440");
        // Key 69 is 440 Hz, the pitch of the wave, so that key plays the sample unshifted and
        // others follow key_hz.
        s.root_key = 69;
        if (!b.add_sample(s, wave.data(), wave.size()).ok() || !b.end_samples().ok()) return {};
        yx::soundfont::Zone z;
        z.sample = b.sample_position(0);
        z.key_low = 24;
        z.key_high = 119;
        z.peak = 1.0f;
        z.attack = 1;
        z.release = 20;
        yx::soundfont::Layer l;
        std::snprintf(l.name, sizeof l.name, "sine");
        l.value = layer_value;
        l.zones.push_back(z);
        yx::soundfont::Preset p;
        std::snprintf(p.name, sizeof p.name, "sine");
        p.layers.push_back(l);
        b.add_preset(p);
        const std::string path = dir + "/sine.gmf";
        if (!b.write_playing(path).ok()) return {};
        gmf = read_file(path);
        std::remove(path.c_str());
    }
    rmdir(dir.c_str());
    return gmf;
}

namespace {

// RIFF files store the low byte first, the reverse of MIDI. Only the lowest bytes of v are kept,
// so negative numbers go in as two's complement.
void put_le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back((uint8_t)(v >> (8 * i)));
}

// The field is always 20 bytes, padded with zeros; a name longer than 19 characters is cut so that
// a terminator fits.
void put_name20(std::vector<uint8_t>& out, const char* name) {
    char field[20] = {};
    std::snprintf(field, sizeof field, "%s", name);
    out.insert(out.end(), field, field + 20);
}

std::vector<uint8_t> riff_chunk(const char* id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> c(id, id + 4);
    put_le(c, (uint32_t)body.size(), 4);
    c.insert(c.end(), body.begin(), body.end());
    // Chunks are padded to an even length, but the pad byte is not counted in the size: a body of
    // 3 bytes says 3 and takes 12 with its head.
    if (body.size() & 1) c.push_back(0);
    return c;
}

std::vector<uint8_t> list_chunk(const char* kind, const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> body(kind, kind + 4);
    for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
    return riff_chunk("LIST", body);
}

}  // namespace

std::vector<uint8_t> sine_sf2(double seconds) {
    const int rate = 44100;
    const uint32_t n = (uint32_t)(seconds * rate);
    std::vector<uint8_t> smpl;
    // SoundFont 2 asks for at least 46 zero samples after each sample, hence the silent tail.
    for (uint32_t i = 0; i < n + 46; ++i) {
        double v = i < n ? 30000 * std::sin(2 * M_PI * 440.0 * i / rate) : 0;
        put_le(smpl, (uint32_t)(int16_t)std::lround(v), 2);
    }
    // Each of these tables must end with a terminal record. The two modulator tables hold nothing
    // else, which is why they are just ten zero bytes.
    std::vector<uint8_t> phdr, pbag, pmod(10, 0), pgen, inst, ibag, imod(10, 0), igen, shdr;
    put_name20(phdr, "Sine");
    put_le(phdr, 0, 2), put_le(phdr, 0, 2), put_le(phdr, 0, 2), put_le(phdr, 0, 4), put_le(phdr, 0, 4), put_le(phdr, 0, 4);
    put_name20(phdr, "EOP");
    // The terminal preset's bag index of 1 ends the range of the one before it, so Sine owns bag 0
    // alone. The instrument and bag tables close their ranges in the same way.
    put_le(phdr, 0, 2), put_le(phdr, 0, 2), put_le(phdr, 1, 2), put_le(phdr, 0, 4), put_le(phdr, 0, 4), put_le(phdr, 0, 4);
    put_le(pbag, 0, 2), put_le(pbag, 0, 2), put_le(pbag, 1, 2), put_le(pbag, 0, 2);
    // Generator 41 names the instrument, here number 0, and has to come last in its zone.
    put_le(pgen, 41, 2), put_le(pgen, 0, 2), put_le(pgen, 0, 2), put_le(pgen, 0, 2);
    put_name20(inst, "SineInst");
    put_le(inst, 0, 2);
    put_name20(inst, "EOI");
    put_le(inst, 1, 2);
    put_le(ibag, 0, 2), put_le(ibag, 0, 2), put_le(ibag, 3, 2), put_le(ibag, 0, 2);
    // The key range must come first in the zone and the sample number last. The low byte of the
    // amount is the lowest key and the high byte the highest.
    put_le(igen, 43, 2), put_le(igen, 0x7F00, 2);                      // keys 0..127
    // Times are in timecents: 2 to the power of -6773 / 1200 is about 0.02 seconds.
    put_le(igen, 38, 2), put_le(igen, (uint32_t)(uint16_t)-6773, 2);   // release 20 ms
    put_le(igen, 53, 2), put_le(igen, 0, 2);                           // sample 0
    put_le(igen, 0, 2), put_le(igen, 0, 2);
    put_name20(shdr, "sine440");
    // Loop points are filled in, but no generator switches looping on, so the wave plays through
    // once.
    put_le(shdr, 0, 4), put_le(shdr, n, 4), put_le(shdr, 0, 4), put_le(shdr, n, 4), put_le(shdr, rate, 4);
    shdr.push_back(69), shdr.push_back(0), put_le(shdr, 0, 2), put_le(shdr, 1, 2);
    put_name20(shdr, "EOS");
    // A sample header takes 46 bytes, and the name has already filled 20.
    for (int i = 0; i < 26; ++i) shdr.push_back(0);
    std::vector<uint8_t> ifil;
    put_le(ifil, 2, 2), put_le(ifil, 1, 2);
    std::vector<uint8_t> body = {'s', 'f', 'b', 'k'};
    for (const auto& l : {list_chunk("INFO", {riff_chunk("ifil", ifil)}), list_chunk("sdta", {riff_chunk("smpl", smpl)}),
                          list_chunk("pdta", {riff_chunk("phdr", phdr), riff_chunk("pbag", pbag),
                                              riff_chunk("pmod", pmod), riff_chunk("pgen", pgen),
                                              riff_chunk("inst", inst), riff_chunk("ibag", ibag),
                                              riff_chunk("imod", imod), riff_chunk("igen", igen),
                                              riff_chunk("shdr", shdr)})})
        body.insert(body.end(), l.begin(), l.end());
    return riff_chunk("RIFF", body);
}

double key_hz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// Returns the index of the first sample whose size is strictly above the threshold, or -1 when
// there is none. A negative start counts as 0.
long onset(const std::vector<short>& x, long from, int threshold) {
    for (long i = std::max(0L, from); i < (long)x.size(); ++i)
        if (std::abs((int)x[(size_t)i]) > threshold) return i;
    return -1;
}

// Counts rising zero crossings and divides the whole periods between the first and last by the
// time they span. It suits a single tone, since strong overtones add crossings. Fewer than two
// crossings give 0.
double frequency(const std::vector<short>& x, long from, long to, int rate) {
    to = std::min(to, (long)x.size());
    double first = -1, last = -1;
    int crossings = 0;
    for (long i = std::max(1L, from); i < to; ++i) {
        int a = x[(size_t)i - 1], b = x[(size_t)i];
        if (a < 0 && b >= 0) {
            // Places the crossing between two samples by a straight line: from -100 to 300 it lies
            // a quarter of a step after the first. The condition above makes b greater than a, so
            // the divisor is never zero.
            double t = (double)(i - 1) + (double)-a / (double)(b - a);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * (double)rate / (last - first);
}

// Correlates the stretch with a cosine and a sine at hz and takes the length of the pair, so the
// phase of the tone doesn't matter. The window halves the result again: a sine of amplitude 30000
// over many periods gives about 7500, a quarter of it.
double level_at(const std::vector<short>& x, long from, long to, int rate, double hz) {
    to = std::min(to, (long)x.size());
    double w = 2 * M_PI * hz / rate, re = 0, im = 0;
    from = std::max(0L, from);
    // At least 1, so an empty stretch gives 0 instead of a division by zero.
    long n = std::max(1L, to - from);
    for (long i = from; i < to; ++i) {
        double hann = 0.5 - 0.5 * std::cos(2 * M_PI * (double)(i - from) / (double)n);
        re += hann * x[(size_t)i] * std::cos(w * (double)i);
        im += hann * x[(size_t)i] * std::sin(w * (double)i);
    }
    return std::sqrt(re * re + im * im) / (double)n;
}

// Takes the first unit of each frame and drops an incomplete frame at the end. The channel count
// must be at least 1, or the loop would not advance.
std::vector<short> left_of(const std::vector<short>& units, int channels) {
    std::vector<short> left;
    for (size_t i = 0; i + (size_t)channels <= units.size(); i += (size_t)channels) left.push_back(units[i]);
    return left;
}

bool read_wav(const std::string& path, std::vector<short>* left, int* rate, int* channels) {
    std::vector<uint8_t> b = read_file(path);
    if (b.size() < 12) return false;
    auto u16 = [&](size_t at) { return (unsigned)(b[at] | b[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    size_t at = 12;
    int bits = 0;
    while (at + 8 <= b.size()) {
        std::string id(b.begin() + (long)at, b.begin() + (long)at + 4);
        // The length leaves out the eight bytes of the chunk head, so the body starts at at + 8
        // and the channel count, two bytes into it, at at + 10.
        size_t len = u32(at + 4);
        if (id == "fmt ") {
            *channels = (int)u16(at + 10);
            *rate = (int)u32(at + 12);
            bits = (int)u16(at + 22);
        } else if (id == "data") {
            // Bits is still 0 when the data comes before the format chunk, so such a file is
            // refused. It is tested first, so the channel count is read only after a format chunk
            // has set it.
            if (bits != 16 || *channels < 1) return false;
            // A length running past the end of the file is cut to what is there, so a truncated
            // recording still yields its samples.
            len = std::min(len, b.size() - at - 8);
            std::vector<short> units(len / 2);
            for (size_t i = 0; i < units.size(); ++i) units[i] = (short)u16(at + 8 + 2 * i);
            *left = left_of(units, *channels);
            return true;
        }
        // Steps over the uncounted pad byte that follows a body of odd length.
        at += 8 + len + (len & 1);
    }
    return false;
}

std::string scratch(const std::string& name) { return yxtest::scratch_file("music", name); }

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    return (bool)out;
}

// A file that cannot be opened gives an empty vector, the same as an empty file; read_wav turns
// both away by its size check.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace music
