/*
 * Reads an MP3 stream into an Mp3Info record, turns that record into text lines, and exports the
 * stream behind a 132-byte "smp " header as binary or as C array text. Inspection skips a leading
 * ID3v2 tag, fixes version and layer from the first frame, then walks frame by frame to sum sizes
 * and time and to pick up a trailing version 1 tag. set_mp3_texts can replace title and artist
 * between inspection and export. Export does no inspection of its own: it relies on the record,
 * audio_offset included, so the record must describe the same source file.
 */
#include "sound/mp3.h"

#include <iconv.h>

#include <cstring>

#include "export/array_text.h"
#include "fileio/same_file.h"
#include "sound/id3v2.h"
#include "pathinfo/path_info.h"
#include "sound/sound_source.h"
#include "text/console_text.h"

namespace yx::sound {

namespace {

// Indexed by the genre byte of the version 1 tag. Entry 80 doubles as the answer for any index
// outside the table. A name may have at most 15 characters, because smp_header copies it into a
// 16-byte field.
const char kGenres[kGenreCount][16] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop",
    "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap",
    "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska", "Death Metal", "Pranks",
    "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance",
    "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrument Pop", "Instrument Rock",
    "Ethnic", "Gothic", "Darkwave", "Techno", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi",
    "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    "Unknown",
};
const char kVersions[3][16] = {"Version 1", "Version 2", "Version 2.5"};
const char kLayers[3][16] = {"Layer I", "Layer II", "Layer III"};

// kbit/s by [MPEG-1 or the low-sampling-frequency table][layer][index].
const int kBitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
// Rows follow Mp3Info::version. The header's fourth rate index has no column, so decode_frame must
// refuse it before the lookup.
const int kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

const char kUnknown[] = "Unknown";

// The top eleven bits of a big-endian header word must all be set.
bool has_sync(uint32_t w) { return (w & 0xFFE00000u) == 0xFFE00000u; }

// One frame's figures, under the stream's version and layer.
struct Frame {
    // Never 0 in a decoded frame, which WalkSums::add needs because it divides by it.
    int bit_rate = 0;  // bit/s
    int sample_rate = 0;
    // Whole frame in bytes, with its 4-byte header and padding; the walk steps by it.
    int length = 0;
    int padding = 0;
};

// Works out a frame's size from its header word; false leaves f untouched. Bit-rate indexes 0 and
// 15 have no rate in the table, and a zero rate would give no length to step by. Version and layer
// come from the caller and are not compared with the word's own bits. Example: 0xFFFB9064 under
// version 0, layer 2 has rate index 9 (128 kbit/s) and sample index 0 (44100 Hz), so the length is
// 144 * 128000 / 44100 = 417 bytes without padding.
bool decode_frame(uint32_t w, int version, int layer, Frame& f) {
    int br_index = (w >> 12) & 15;
    int sr_index = (w >> 10) & 3;
    if (br_index == 0 || br_index == 15 || sr_index == 3) return false;
    f.bit_rate = kBitRates[version == 0 ? 0 : 1][layer][br_index] * 1000;
    f.sample_rate = kSampleRates[version][sr_index];
    int pad_bit = (w >> 9) & 1;
    if (layer == 0) {
        f.padding = 4 * pad_bit;
        f.length = 4 * (12 * f.bit_rate / f.sample_rate) + f.padding;
    } else {
        f.padding = pad_bit;
        // Layer III at the lower sampling rates holds half as many samples per frame, hence half
        // the factor.
        int factor = (layer == 2 && version != 0) ? 72 : 144;
        f.length = factor * f.bit_rate / f.sample_rate + f.padding;
    }
    return true;
}

// Copies a 30-byte tag field without its trailing blanks and NULs.
void tag_text(const uint8_t* field, char (&out)[32]) {
    std::memset(out, 0, sizeof out);
    // The field need not end in a NUL; the two spare bytes of out, zeroed above, guarantee one.
    // Blanks inside the text stay, as the trimming stops at the first other character from the
    // end.
    std::memcpy(out, field, 30);
    for (int i = 29; i >= 0 && (out[i] == ' ' || out[i] == '\0'); --i) out[i] = '\0';
}

void set_unknown_texts(Mp3Info& info) {
    for (char* t : {info.title, info.artist, info.album}) {
        std::memset(t, 0, 32);
        std::memcpy(t, kUnknown, sizeof kUnknown);
    }
    info.genre = 80;
}

// Sums of the walk, wider than the record's fields so long files cannot
// overflow them on the way.
struct WalkSums {
    int64_t total = 0, payload = 0, time = 0;
    void add(const Frame& f) {
        total += f.length;
        payload += f.length - f.padding - 4;
        // Time adds up in ten-thousandths of a second so that rounding per frame stays small. A
        // 417-byte frame at 128 kbit/s has 413 payload bytes: 413 * 80000 / 128000 = 258, or 25.8
        // ms.
        time += int64_t(f.length - f.padding - 4) * 80000 / f.bit_rate;
    }
};

// A text of an ID3v2 tag into a 30-byte field, cut on a character.
void take_tag_text(const std::string& utf8, char (&field)[32]) {
    // An empty tag text leaves the field alone, so an "Unknown" put there earlier survives.
    if (utf8.empty()) return;
    std::string console = to_console_text(console_head(utf8, 30));
    std::memset(field, 0, sizeof field);
    std::memcpy(field, console.data(), std::min<size_t>(console.size(), 30));
}

}  // namespace

const char* genre_name(int index) {
    return kGenres[index >= 0 && index < kGenreCount ? index : 80];
}
// Unlike genres, an index out of range here falls back to the first name, not to an "Unknown"
// entry.
const char* version_name(int index) { return kVersions[index >= 0 && index < 3 ? index : 0]; }
const char* layer_name(int index) { return kLayers[index >= 0 && index < 3 ? index : 0]; }

// Fills info from a whole file in memory. It returns false, with valid still unset, when the data
// after the ID3v2 tags does not begin with a decodable frame; there is no search for a later sync.
// Once the first frame decodes the result is true, however early the walk ends.
bool inspect_mp3_bytes(const uint8_t* data, size_t n, Mp3Info& info) {
    info = Mp3Info{};
    const Id3v2Tags id3v2 = read_id3v2(data, n);
    data += id3v2.length;
    // Both steps depend on read_id3v2 reporting no more than n bytes; a larger length would wrap
    // the unsigned count.
    n -= id3v2.length;
    if (n < 4) return false;
    uint32_t w = be32(data);
    int version_bits = (w >> 19) & 3;
    int layer_bits = (w >> 17) & 3;
    // Version bits 1 and layer bits 0 are reserved values with no table row.
    if (!has_sync(w) || version_bits == 1 || layer_bits == 0) return false;
    // Header bits run opposite to the tables: version bits 3, 2, 0 become rows 0, 1, 2, and layer
    // bits 3, 2, 1 become 0, 1, 2.
    info.version = version_bits == 3 ? 0 : version_bits == 2 ? 1 : 2;
    info.layer = 3 - layer_bits;
    Frame f;
    if (!decode_frame(w, info.version, info.layer, f)) return false;
    info.valid = 1;
    info.bit_rate = f.bit_rate;
    info.sample_rate = f.sample_rate;
    // Channel mode 3 is mono; the other three modes, joint stereo and dual channel among them,
    // count as stereo.
    info.stereo = ((w >> 6) & 3) == 3 ? 0 : 1;

    WalkSums sums;
    sums.add(f);
    size_t pos = static_cast<size_t>(f.length);
    // Ends at a version 1 tag, at the first word that is no decodable frame, or when fewer than
    // four bytes remain for a header.
    while (pos + 4 <= n) {
        const uint8_t* p = data + pos;
        if (p[0] == 'T' && p[1] == 'A' && p[2] == 'G') {
            size_t got = std::min<size_t>(128, n - pos);
            sums.total += static_cast<int64_t>(got);
            info.tag_present = 1;
            if (got == 128) {
                tag_text(p + 3, info.title);
                tag_text(p + 33, info.artist);
                tag_text(p + 63, info.album);
                // Genre bytes from 80 up, including 255 for "none", share the "Unknown" entry.
                info.genre = p[127] >= 80 ? 80 : p[127];
            } else {
                set_unknown_texts(info);
            }
            break;
        }
        w = be32(p);
        if (!has_sync(w) || !decode_frame(w, info.version, info.layer, f)) break;
        sums.add(f);
        pos += static_cast<size_t>(f.length);
    }
    info.total_bytes = static_cast<int32_t>(sums.total);
    info.payload_bytes = static_cast<int32_t>(sums.payload);
    info.play_time = static_cast<int32_t>(sums.time / 10000);
    // Must come before the version 2 texts, which then overwrite "Unknown" where they exist. The
    // album has no version 2 source and keeps it.
    if (!info.tag_present) set_unknown_texts(info);
    // The version 1 tag wins; its empty fields and a missing tag take the
    // version 2 texts.
    if (!info.tag_present || !info.title[0]) take_tag_text(id3v2.title, info.title);
    if (!info.tag_present || !info.artist[0]) take_tag_text(id3v2.artist, info.artist);
    info.audio_offset = static_cast<int64_t>(id3v2.length);
    return true;
}

bool inspect_mp3(const std::string& path, Mp3Info& info) {
    info = Mp3Info{};
    std::vector<uint8_t> data;
    if (!read_file(path, data)) return false;
    return inspect_mp3_bytes(data.data(), data.size(), info);
}

std::vector<std::string> mp3_info_lines(const Mp3Info& info) {
    char line[96];
    std::vector<std::string> lines;
    auto add = [&](const char* fmt, auto... args) {
        std::snprintf(line, sizeof line, fmt, args...);
        lines.emplace_back(line);
    };
    add("MPEG %s", version_name(info.version));
    add("MPEG %s", layer_name(info.layer));
    add("Bitrate = %dkbps", info.bit_rate / 1000);
    add("Sample rate = %dHz", info.sample_rate);
    lines.emplace_back(info.stereo ? "Stereo Channel" : "Mono Channel");
    lines.push_back("Title = " + display_text(info.title));
    lines.push_back("Artist = " + display_text(info.artist));
    lines.push_back("Album = " + display_text(info.album));
    add("Genre = %s", genre_name(info.genre));
    // A play time of 245 seconds prints as "4 : 05".
    add("Play Time = %d : %02d", info.play_time / 60, info.play_time % 60);
    return lines;
}

// Converts a record's CP949 text to UTF-8 for the screen. It reads at most 32 bytes, the size of a
// field. Plain ASCII skips the conversion, and text that iconv cannot convert comes back with its
// bytes unchanged.
std::string display_text(const char* console) {
    std::string in(console, strnlen(console, 32));
    bool ascii = true;
    for (unsigned char c : in) ascii = ascii && c < 0x80;
    if (ascii) return in;
    iconv_t cd = iconv_open("UTF-8", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1)) return in;
    // A CP949 character takes one or two bytes and at most three in UTF-8, so three per input byte
    // is always enough.
    std::string out(in.size() * 3 + 4, '\0');
    char* in_p = in.data();
    size_t in_left = in.size();
    char* out_p = out.data();
    size_t out_left = out.size();
    size_t r = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return in;
    out.resize(out.size() - out_left);
    return out;
}

Outcome set_mp3_texts(Mp3Info& info, const std::string& title, const std::string& artist) {
    // Titles go to the console in its own encoding; the limit counts its bytes.
    std::string t = to_console_text(yx::trim_blanks(title)), a = to_console_text(yx::trim_blanks(artist));
    // Both lengths are checked before either field is written, so a refusal leaves info as it was.
    // Thirty bytes in a zeroed 32-byte field also keep the text terminated.
    if (t.size() > 30) return {kMp3TitleTooLong, "곡명의 길이는 30자를 초과할 수 없습니다", "글자 수 초과"};
    if (a.size() > 30) return {kMp3ArtistTooLong, "연주자의 길이는 30자를 초과할 수 없습니다", "글자 수 초과"};
    std::memset(info.title, 0, sizeof info.title);
    std::memset(info.artist, 0, sizeof info.artist);
    std::memcpy(info.title, t.data(), t.size());
    std::memcpy(info.artist, a.data(), a.size());
    return Outcome::success();
}

// Builds the fixed header, numbers little-endian. The texts sit at 16, 48 and 80, the genre at 112
// and the play time in seconds at 128.
std::vector<uint8_t> smp_header(const Mp3Info& info, uint32_t words) {
    std::vector<uint8_t> h(132, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::memcpy(h.data(), "smp ", 4);
    // The size leaves out the 8 bytes of name and size field: 132 - 8 = 124, plus the audio. For
    // 1000 words it is 4124.
    put32(4, 124 + 4 * words);
    uint32_t kbps = static_cast<uint32_t>(info.bit_rate / 1000);
    // Stored in hundreds of hertz, rounded down: 44100 becomes 441 and 22050 becomes 220.
    uint32_t rate = static_cast<uint32_t>(info.sample_rate / 100);
    h[8] = static_cast<uint8_t>(kbps);
    h[9] = static_cast<uint8_t>(kbps >> 8);
    h[10] = static_cast<uint8_t>(rate);
    h[11] = static_cast<uint8_t>(rate >> 8);
    h[12] = static_cast<uint8_t>(info.version);
    h[13] = static_cast<uint8_t>(info.layer);
    h[14] = static_cast<uint8_t>(info.stereo);
    h[15] = static_cast<uint8_t>(info.tag_present);
    std::memcpy(&h[16], info.title, 32);
    std::memcpy(&h[48], info.artist, 32);
    std::memcpy(&h[80], info.album, 32);
    std::strncpy(reinterpret_cast<char*>(&h[112]), genre_name(info.genre), 16);
    put32(128, static_cast<uint32_t>(info.play_time));
    return h;
}

// Writes header and audio to out and returns the number of words copied. Everything from
// audio_offset to the end of the file goes along, a version 1 tag included, except one to three
// last bytes that fill no whole word.
uint32_t write_smp(FILE* src, const Mp3Info& info, OutFile& out, const std::string& name,
                   Progress* progress) {
    // The text form has no size field to patch afterwards, so the number of
    // whole words is taken from the file's length up front.
    fseeko(src, 0, SEEK_END);
    const int64_t len = static_cast<int64_t>(ftello(src)) - info.audio_offset;
    fseeko(src, static_cast<off_t>(info.audio_offset), SEEK_SET);
    const uint32_t words = len > 0 ? static_cast<uint32_t>(len / 4) : 0;
    constexpr uint32_t kBlockWords = 4096;  // 16 KB blocks
    // Rounded up so a partial last block counts: 5000 words make 2 steps.
    progress_range(progress, 0, (words + kBlockWords - 1) / kBlockWords);

    const bool text = out.form() == OutForm::Text;
    ArrayText values = byte_array_text(out);
    auto emit = [&](const uint8_t* p, size_t k) {
        if (!text) return out.write(p, k);
        for (size_t i = 0; i < k; ++i) values.value(p[i]);
    };
    if (text) out.textf("const unsigned char %s[] = {\n", name.c_str());
    std::vector<uint8_t> header = smp_header(info, words);
    emit(header.data(), header.size());

    std::vector<uint8_t> block(kBlockWords * 4);
    uint32_t copied = 0, blocks = 0;
    while (copied < words) {
        size_t want = std::min<uint32_t>(kBlockWords, words - copied) * 4;
        // Rounds a short read down to whole words, so the swap below stays within the bytes read.
        size_t got = std::fread(block.data(), 1, want, src) & ~size_t(3);
        for (size_t i = 0; i < got; i += 4) {
            // Reverses the byte order of each 4-byte word: bytes 1 2 3 4 are written as 4 3 2 1.
            // The header is not swapped.
            std::swap(block[i], block[i + 3]);
            std::swap(block[i + 1], block[i + 2]);
        }
        emit(block.data(), got);
        copied += static_cast<uint32_t>(got / 4);
        progress_pos(progress, ++blocks);
        if (got < want) break;
    }
    if (text)
        out.text("};\n");
    else
        out.patch_u32le(4, 124 + 4 * copied);
    return copied;
}

Outcome export_mp3(const std::string& source, const std::string& target, OutForm form,
                   const Mp3Info& info, Progress* progress) {
    // Checked before any file is opened, since the source is still being read while the target is
    // written.
    if (same_file(source, target)) return Outcome::failure(kMp3CannotCreate, msg_target_is_source(target));
    FILE* src = std::fopen(source.c_str(), "rb");
    if (!src) return Outcome::failure(kMp3CannotRead, unreadable_text(source, kMsgBadMp3));
    OutFile out;
    if (!out.open(target, form)) {
        std::fclose(src);
        return Outcome::failure(kMp3CannotCreate, msg_cannot_create(target));
    }
    write_smp(src, info, out, array_name_of(target), progress);
    std::fclose(src);
    // Closing can fail too, so success is reported only after it.
    if (!out.close()) return Outcome::failure(kMp3CannotCreate, msg_cannot_create(target));
    return Outcome::success(kMsgAllDone);
}

}  // namespace yx::sound
