#include "sound/wav.h"

#include <cstring>

#include "export/array_text.h"
#include "fileio/same_file.h"
#include "sound/sound_source.h"

namespace yx::sound {

namespace {

// Even, so a full block never splits a 16-bit word or a pair of 8-bit samples.
constexpr size_t kBlock = 64 * 1024;

// Writes 16-bit little-endian words in either form.
class WordSink {
public:
    WordSink(OutFile& out) : out_(out), text_(word_array_text(out)) {}
    void word(uint32_t w) {
        if (out_.form() == OutForm::Binary)
            out_.put_u16le(w);
        else
            text_.value(w & 0xFFFF);
    }
    // N bytes of words already in file order.
    void words(const uint8_t* p, size_t n) {
        // Binary output takes the bytes unchanged, as they are already little-endian. The text
        // form decodes them in pairs, so n must be even.
        if (out_.form() == OutForm::Binary) return out_.write(p, n);
        for (size_t i = 0; i < n; i += 2) text_.value(le16(p + i));
    }

private:
    OutFile& out_;
    ArrayText text_;
};

uint32_t copy_16bit(FILE* src, uint32_t size, WordSink& sink, Medium medium, Progress* progress) {
    std::vector<uint8_t> buf(kBlock);
    uint32_t taken = 0;
    while (taken < size) {
        // Rounds the rest up to a whole word, in 64 bits so that the + 1 cannot wrap: with 5 bytes
        // left, 6 are asked for.
        size_t want = std::min<uint64_t>(kBlock, (uint64_t(size) - taken + 1) & ~uint64_t(1));
        // An odd byte at the end of the file is dropped as half a word; got is then below want,
        // which ends the loop.
        size_t got = std::fread(buf.data(), 1, want, src) & ~size_t(1);
        // Card mode stores samples unsigned: adding 0x8000 flips the top bit.
        if (medium == Medium::Card)
            for (size_t i = 1; i < got; i += 2) buf[i] ^= 0x80;
        sink.words(buf.data(), got);
        taken += static_cast<uint32_t>(got);
        progress_pos(progress, taken);
        if (got < want) break;  // the file ended
    }
    return taken;
}

uint32_t copy_8bit(FILE* src, uint32_t size, WordSink& sink, Progress* progress) {
    // Two unsigned samples per word, the first in the low byte. A second
    // sample beyond the data size, or beyond the file's end, is 0; the copy
    // ends with the file rather than padding a short file up to the size the
    // header claims.
    std::vector<uint8_t> buf(kBlock);
    uint32_t taken = 0;
    while (taken < size) {
        size_t want = std::min<uint64_t>(kBlock, uint64_t(size) - taken);
        size_t got = std::fread(buf.data(), 1, want, src);
        for (size_t i = 0; i < got; i += 2) {
            uint32_t second = i + 1 < got ? buf[i + 1] : 0;
            // Samples 0x12 and 0x34 become the word 0x3412.
            sink.word(buf[i] | second << 8);
        }
        // Counts the bytes of the words put out, not the bytes read: 5 samples fill 3 words and
        // add 6.
        taken += static_cast<uint32_t>((got + 1) & ~size_t(1));
        progress_pos(progress, taken);
        if (got < want || got % 2) break;
    }
    return taken;
}

// Words the copy writes: the data size rounded up to a whole word, as far
// as the file holds it (16-bit words only whole).
uint64_t words_written(const WavHeader& h) {
    if (h.bits == 16) return std::min<uint64_t>((uint64_t(h.data_size) + 1) & ~uint64_t(1), h.data_available) / 2;
    // Five 8-bit samples give (5 + 1) / 2 = 3 words, the last with a zero high byte.
    return (std::min<uint64_t>(h.data_size, h.data_available) + 1) / 2;
}

// The refusal of PCM samples of a depth the export does not convert.
std::string depth_refusal(const WavHeader& h) {
    return std::string(kMsgBadWav) + "\n" + std::to_string(h.bits) +
           "비트 샘플은 지원하지 않습니다 (8비트와 16비트 샘플을 변환합니다)";
}

bool exportable_depth(const WavHeader& h) { return h.bits == 8 || h.bits == 16; }

// The inspection's checks and lines, in the order the list shows them.
Outcome inspect_layout(const WavHeader& h, std::vector<std::string>& lines) {
    lines.clear();
    if (h.file_size == 0) return Outcome::failure(kWavUnreadable, kMsgUnreadable);
    if (!h.riff) return Outcome::failure(kWavNotRiff, "RIFF Type이 아닙니다");
    if (h.file_size == 12) return Outcome::failure(kWavUnreadable, kMsgUnreadable);
    // The size in the RIFF header leaves out its own 8 bytes of tag and size, so a stored 36 is
    // listed as 44. From here on a failure keeps the lines already added.
    lines.push_back("File Size : " + std::to_string(static_cast<int32_t>(h.riff_size + 8)));
    if (!h.has_format) return Outcome::failure(kWavUnreadable, kMsgUnreadable);
    if (!h.pcm) return Outcome::failure(kWavNotPcm, "WAV_FORMAT_CPM 형식의 파일이 아닙니다");
    lines.push_back("WAVE_FORMAT_PCM 데이터");
    lines.push_back(h.channels == 1 ? "Channel : MONO" : "Channel : STEREO");
    lines.push_back("Sample Rate = " + std::to_string(static_cast<int32_t>(h.sample_rate)));
    lines.push_back("BitPerSample = " + std::to_string(h.bits));
    return Outcome::success();
}

}  // namespace

Outcome inspect_wav_bytes(const uint8_t* data, size_t n, std::vector<std::string>& lines) {
    lines.clear();
    if (n == 0) return Outcome::failure(kWavUnreadable, kMsgUnreadable);
    // fmemopen wants a non-const pointer; the "rb" mode keeps the stream from writing through it.
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), n, "rb");
    if (!f) return Outcome::failure(kWavUnreadable, kMsgUnreadable);
    WavHeader h = read_wav_layout(f);
    std::fclose(f);
    return inspect_layout(h, lines);
}

Outcome inspect_wav(const std::string& path, std::vector<std::string>& lines) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        lines.clear();
        return Outcome::failure(kWavUnreadable, unreadable_text(path, kMsgUnreadable));
    }
    WavHeader h = read_wav_layout(f);
    std::fclose(f);
    return inspect_layout(h, lines);
}

uint32_t write_sef(FILE* src, const WavHeader& h, OutFile& out, Medium medium,
                   const std::string& name, Progress* progress) {
    if (out.form() == OutForm::Binary) {
        out.write("sef ", 4);
        // Holds the place of the byte count at offset 4, which is patched once the copy has
        // returned it.
        out.put_u32le(0);
    } else {
        // The array length stands before the elements, so it is worked out from the header instead
        // of being patched afterwards.
        out.textf("const unsigned short %s[%llu] = {\n", name.c_str(),
                  static_cast<unsigned long long>(words_written(h)));
    }
    progress_range(progress, 0, h.data_size);
    WordSink sink(out);
    // Anything but 16 bits goes through the 8-bit copy, so the caller has to check h.bits first,
    // as export_wav does.
    uint32_t taken = h.bits == 16 ? copy_16bit(src, h.data_size, sink, medium, progress)
                                  : copy_8bit(src, h.data_size, sink, progress);
    if (out.form() == OutForm::Binary)
        out.patch_u32le(4, taken);
    else
        out.text("};\n");
    return taken;
}

Outcome check_wav_depth(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Outcome::success();  // the inspection says what is wrong
    WavHeader h = read_wav_layout(f);
    std::fclose(f);
    if (h.has_format && h.pcm && !exportable_depth(h)) return Outcome::failure(kWavBadFormat, depth_refusal(h));
    return Outcome::success();
}

Outcome export_wav(const std::string& source, const std::string& target, OutForm form,
                   Medium medium, Progress* progress) {
    if (same_file(source, target)) return Outcome::failure(kWavCannotCreate, msg_target_is_source(target));
    FILE* src = std::fopen(source.c_str(), "rb");
    if (!src) return Outcome::failure(kWavBadFormat, unreadable_text(source, kMsgBadWav));
    WavHeader h = read_wav_layout(src);
    bool usable = h.has_format && h.has_data && h.pcm && exportable_depth(h);
    if (!usable || fseeko(src, static_cast<off_t>(h.data_offset), SEEK_SET) != 0) {
        std::fclose(src);
        const bool depth = h.has_format && h.pcm && !exportable_depth(h);
        return Outcome::failure(kWavBadFormat, depth ? depth_refusal(h) : std::string(kMsgBadWav));
    }
    OutFile out;
    if (!out.open(target, form)) {
        std::fclose(src);
        return Outcome::failure(kWavCannotCreate, msg_cannot_create(target));
    }
    write_sef(src, h, out, medium, array_name_of(target), progress);
    std::fclose(src);
    if (!out.close()) return Outcome::failure(kWavCannotCreate, msg_cannot_create(target));
    return Outcome::success(kMsgAllDone);
}

}  // namespace yx::sound
