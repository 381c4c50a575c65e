/*
 * Builds an instrument file in two forms from a list of samples and presets. Sample data is first
 * gathered in a temporary work file, while the lists keep only each sample's description and its
 * offset there. The work file is written first, then reopened for reading, and both writers copy
 * sample bytes out of it, so samples must be complete before either writer runs. Zones refer to
 * samples by list position, and each preset record turns these into indices into its own short
 * reference list. Sizes and offsets are written as zeros and patched once known.
 */
#include "soundfont/soundfont.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

namespace yx::soundfont {

namespace {

// Keys 24 to 119, seven significant digits.
const float kFrequencies[kHighestKey - kLowestKey + 1] = {
    32.7032f, 34.64783f, 36.7081f, 38.89087f, 41.20344f, 43.65353f, 46.2493f, 48.99943f,
    51.91309f, 55.0f, 58.27047f, 61.73541f, 65.40639f, 69.29566f, 73.41619f, 77.78175f,
    82.40689f, 87.30706f, 92.49861f, 97.99886f, 103.8262f, 110.0f, 116.5409f, 123.4708f,
    130.8128f, 138.5913f, 146.8324f, 155.5635f, 164.8138f, 174.6141f, 184.9972f, 195.9977f,
    207.6523f, 220.0f, 233.0819f, 246.9417f, 261.6256f, 277.1826f, 293.6648f, 311.127f,
    329.6276f, 349.2282f, 369.9944f, 391.9954f, 415.3047f, 440.0f, 466.1638f, 493.8833f,
    523.2511f, 554.3653f, 587.3295f, 622.254f, 659.2551f, 698.4565f, 739.9888f, 783.9909f,
    830.6094f, 880.0f, 932.3275f, 987.7666f, 1046.502f, 1108.731f, 1174.659f, 1244.508f,
    1318.51f, 1396.913f, 1479.978f, 1567.982f, 1661.219f, 1760.0f, 1864.655f, 1975.533f,
    2093.005f, 2217.461f, 2349.318f, 2489.016f, 2637.02f, 2793.826f, 2959.955f, 3135.963f,
    3322.438f, 3520.0f, 3729.31f, 3951.066f, 4186.009f, 4434.922f, 4698.636f, 4978.032f,
    5274.041f, 5587.652f, 5919.911f, 6271.927f, 6644.875f, 7040.0f, 7458.62f, 7902.133f,
};

// A 16.16 value truncated toward zero, kept inside 32 bits.
uint32_t fixed_16_16(double v) {
    // 1.5 becomes 98304 and 0.5 becomes 32768. Range is checked while the value is still a double,
    // because casting an out-of-range double to int32_t is undefined.
    double scaled = std::trunc(v * 65536.0);
    // The negated comparison also catches NaN, which fails every comparison and so ends up here
    // with the values that are too low.
    if (!(scaled > std::numeric_limits<int32_t>::min())) return 0x80000000u;
    if (scaled > std::numeric_limits<int32_t>::max()) return 0x7FFFFFFFu;
    return static_cast<uint32_t>(static_cast<int32_t>(scaled));
}

// Multiplies in 64 bits so that long times don't overflow, then drops the fraction: 30 ms at 22050
// Hz is 661.5, giving 661.
uint32_t samples_of(int32_t ms, int rate) {
    return static_cast<uint32_t>(static_cast<int64_t>(ms) * rate / 1000);
}

// Writes the whole fixed-width field, zeros included, so NAME must point at no fewer than WIDTH
// bytes.
void put_name(OutFile& out, const char* name, size_t width) { out.write(name, width); }

// Adds zero to three bytes to reach a multiple of 4: a length of 6 gets two, a length of 8 none.
void put_padding(OutFile& out, uint64_t length) {
    for (uint64_t k = length; k % 4; ++k) out.put(0);
}

// Clearing the field first and copying at most WIDTH - 1 characters keeps the name
// zero-terminated, cuts long names, and leaves no stray bytes to reach the output.
void set_name(char* field, size_t width, const char* text) {
    std::memset(field, 0, width);
    std::strncpy(field, text, width - 1);
}

std::string missing_folder(const std::string& dir) { return dir + "\n폴더가 존재하지 않습니다"; }
std::string missing_sample(const std::string& path) { return path + "\n샘플 파일을 읽을 수 없습니다"; }

}  // namespace

float key_frequency(int key) {
    if (key < kLowestKey || key > kHighestKey) return 0;
    return kFrequencies[key - kLowestKey];
}

uint32_t pitch_ratio(int key, int root) {
    // Tested before the table lookup, so a root outside 24..119 still plays at its own pitch
    // instead of yielding 0.
    if (key == root) return 65536;
    float fk = key_frequency(key), fr = key_frequency(root);
    if (fk == 0 || fr == 0) return 0;
    // Key 69 over root 57 is 440 / 220, exactly 131072. The table's rounding can show elsewhere:
    // key 72 over root 60 comes out just under 2 and truncates to 131071.
    float ratio = fk / fr;
    return fixed_16_16(ratio);
}

// Fills only the timing and slope fields; write_playing() supplies key, sample index and pitch
// itself.
KeyEntry envelope_entry(const Zone& z, int rate) {
    KeyEntry e;
    const double peak = z.peak;
    e.delay = samples_of(z.delay, rate);
    e.attack = samples_of(z.attack, rate);
    // Slopes are level change per output sample. The + 1 avoids dividing by zero and lets a zero
    // time make the whole change in one step. Peak 1.5 over 30 ms gives 98304 / 662, truncated to
    // 148.
    e.attack_slope = fixed_16_16(peak / (double(e.attack) + 1));
    e.hold = samples_of(z.hold, rate);
    e.decay = samples_of(z.decay, rate);
    // Decay covers the distance from the peak down to 1, and release the distance from 1 to 0. A
    // peak below 1 gives a negative slope, stored as two's complement.
    e.decay_slope = fixed_16_16((peak - 1) / (double(e.decay) + 1));
    e.release = samples_of(z.release, rate);
    e.release_slope = fixed_16_16(1 / (double(e.release) + 1));
    return e;
}

// Paths are formed as dir_ + "/" + name, so trailing slashes are dropped here; a lone "/" is kept.
Builder::Builder(std::string dir) : dir_(std::move(dir)) {
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
}

Builder::~Builder() { close_work(); }

// Closes before deleting, since some systems refuse to remove an open file. Handle and path are
// both reset, so calling this again does nothing.
void Builder::close_work() {
    if (work_) std::fclose(work_);
    work_ = nullptr;
    if (!work_path_.empty()) std::remove(work_path_.c_str());
    work_path_.clear();
}

Outcome Builder::new_work() {
    close_work();
    std::error_code ec;
    // The error code is ignored here because the directory test that follows decides the outcome.
    if (builtin_) std::filesystem::create_directories(dir_, ec);
    if (!std::filesystem::is_directory(dir_, ec)) return Outcome::failure(kSfNoFolder, missing_folder(dir_));
    std::string path;
    // Tries noname0.poo, noname1.poo and so on until one can't be opened for reading. The previous
    // work file is already deleted, so its name can be taken again.
    for (int n = 0;; ++n) {
        path = dir_ + "/noname" + std::to_string(n) + ".poo";
        FILE* probe = std::fopen(path.c_str(), "rb");
        if (!probe) break;
        std::fclose(probe);
    }
    work_ = std::fopen(path.c_str(), "wb");
    if (!work_) return Outcome::failure(kSfCannotCreate, msg_cannot_create(path));
    // Recorded only after the file was created, so close_work() can't delete a path this builder
    // failed to open.
    work_path_ = path;
    // The old entries hold offsets into the deleted work file, so they must go with it.
    samples_.clear();
    presets_.clear();
    return Outcome::success();
}

// Expects a fixed 44-byte WAV header with the sample data right behind it; chunks are not searched
// for. Sample i gets root key 60 + i, whatever the file holds.
Outcome Builder::load_sample(int i) {
    const std::string name = "sine_4_" + std::to_string(i) + ".wav";
    const std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Outcome::failure(kSfNoSample, missing_sample(path));
    uint8_t head[44];
    bool ok = std::fread(head, 1, sizeof head, f) == sizeof head;
    Sample s;
    set_name(s.name, sizeof s.name, name.c_str());
    s.root_key = 60 + i;
    // Assembles a little-endian number from its highest byte down, independent of the host's byte
    // order.
    auto le = [&](int at, int n) {
        uint32_t v = 0;
        for (int k = n - 1; k >= 0; --k) v = v << 8 | head[at + k];
        return v;
    };
    s.bits = static_cast<int32_t>(le(34, 2));
    s.rate = static_cast<int32_t>(le(24, 4));
    s.length = static_cast<int32_t>(le(40, 4));
    // Taken before any data is copied: the current end of the work file is where this sample
    // starts.
    s.offset = std::ftell(work_);
    // The data is streamed into the work file; a sample shorter than its
    // header says is reported, not padded.
    char buf[16384];
    int64_t left = ok ? s.length : 0;
    // A data size of 2 GiB or more turns negative in int32_t and is rejected here.
    ok = ok && s.length >= 0;
    while (ok && left > 0) {
        size_t want = static_cast<size_t>(std::min<int64_t>(left, sizeof buf));
        size_t got = std::fread(buf, 1, want, f);
        if (got != want || std::fwrite(buf, 1, got, work_) != got) ok = false;
        left -= static_cast<int64_t>(got);
    }
    std::fclose(f);
    if (!ok) return Outcome::failure(kSfNoSample, missing_sample(path));
    // Each insertion at the front shifts the earlier samples by one, so positions are final only
    // when all samples are in.
    samples_.insert(samples_.begin(), s);
    return Outcome::success();
}

void Builder::add_test_preset() {
    // Finds the position by root key because the list runs newest first: after the twelve samples,
    // root 60 sits at 11 and root 71 at 0. Falls back to position 0 when no root matches.
    auto sample_with_root = [&](int root) {
        for (size_t k = 0; k < samples_.size(); ++k)
            if (samples_[k].root_key == root) return static_cast<int>(k);
        return 0;
    };
    Layer layer;
    set_name(layer.name, sizeof layer.name, "test");
    layer.value = 0;
    auto zone = [&](int root, int16_t low, int16_t high) {
        Zone z;
        z.sample = sample_with_root(root);
        z.key_low = low;
        z.key_high = high;
        z.peak = 1.5f;
        z.delay = 10;
        z.attack = 30;
        z.hold = 15;
        z.decay = 15;
        z.release = 25;
        layer.zones.insert(layer.zones.begin(), z);
    };
    // The two zones meet without overlap and cover the full key range: 47 keys from 24 to 70 and
    // 49 from 71 to 119, 96 in all.
    zone(60, 24, 70);
    zone(71, 71, 119);
    Preset p;
    set_name(p.name, sizeof p.name, "abcde");
    p.layers.insert(p.layers.begin(), layer);
    presets_.insert(presets_.begin(), p);
}

Outcome Builder::begin() {
    out_bits_ = 16;
    out_rate_ = 22050;
    return new_work();
}

// Takes only the name and root key from META; width, rate, length and offset are set here. Call it
// between begin() and end_samples(), while the work file is open for writing.
Outcome Builder::add_sample(const Sample& meta, const int16_t* data, size_t count) {
    Sample s = meta;
    s.bits = 16;
    s.rate = out_rate_;
    s.length = static_cast<int32_t>(count * 2);
    s.offset = std::ftell(work_);
    unsigned char buf[8192];
    for (size_t i = 0; i < count;) {
        size_t n = 0;
        // The buffer size is even and n advances by 2, so the second byte of a pair stays in
        // bounds. Samples go out low byte first on any host: -2 is stored as FE FF.
        for (; i < count && n < sizeof buf; ++i, n += 2) {
            const uint16_t v = static_cast<uint16_t>(data[i]);
            buf[n] = static_cast<unsigned char>(v & 0xFF);
            buf[n + 1] = static_cast<unsigned char>(v >> 8);
        }
        if (std::fwrite(buf, 1, n, work_) != n) return Outcome::failure(kSfCannotCreate, msg_cannot_create(work_path_));
    }
    samples_.insert(samples_.begin(), s);
    return Outcome::success();
}

// Closing flushes the buffered data before the file is reopened for reading. If reopening fails,
// the path is kept, so close_work() still deletes the file.
Outcome Builder::end_samples() {
    std::fclose(work_);
    work_ = std::fopen(work_path_.c_str(), "rb");
    if (!work_) return Outcome::failure(kSfCannotCreate, msg_cannot_create(work_path_));
    return Outcome::success();
}

// A single existing file is enough to answer false; prepare() then loads all twelve, and a missing
// one is reported as an error.
bool Builder::builtin_sines_needed() const {
    if (!builtin_) return false;
    std::error_code ec;
    for (int i = 0; i < 12; ++i)
        if (std::filesystem::exists(dir_ + "/sine_4_" + std::to_string(i) + ".wav", ec)) return false;
    return true;
}

Outcome Builder::add_builtin_sine(int i) {
    const int key = 60 + i;
    // Equal temperament from key 69: i = 9 gives 440 Hz, i = 0 about 261.63 Hz.
    const double hz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    // 22050 / 4 is cut to 5512 samples, or 11024 bytes. The amplitude of 32767 keeps both peaks
    // within int16_t.
    std::vector<int16_t> wave(static_cast<size_t>(out_rate_ / 4));
    for (size_t k = 0; k < wave.size(); ++k)
        wave[k] = static_cast<int16_t>(std::lround(32767.0 * std::sin(2 * M_PI * hz * double(k) / out_rate_)));
    Sample s;
    set_name(s.name, sizeof s.name, ("sine_4_" + std::to_string(i) + ".wav").c_str());
    s.root_key = key;
    return add_sample(s, wave.data(), wave.size());
}

Outcome Builder::prepare() {
    Outcome o = begin();
    if (!o.ok()) return o;
    // Decided once for all twelve, so generated and loaded samples are never mixed in one build.
    const bool builtin = builtin_sines_needed();
    for (int i = 0; i < 12; ++i) {
        o = builtin ? add_builtin_sine(i) : load_sample(i);
        if (!o.ok()) {
            close_work();
            return o;
        }
    }
    o = end_samples();
    if (!o.ok()) return o;
    // Must follow the sample loop, because the zones store final list positions.
    add_test_preset();
    return Outcome::success();
}

// Marks used positions in a flag per sample, then collects them in ascending order, so duplicates
// collapse. Positions outside the list are ignored.
std::vector<int> Builder::sample_refs(const Preset& p) const {
    std::vector<bool> used(samples_.size(), false);
    for (const Layer& l : p.layers)
        for (const Zone& z : l.zones)
            if (z.sample >= 0 && static_cast<size_t>(z.sample) < used.size()) used[z.sample] = true;
    std::vector<int> refs;
    for (size_t k = 0; k < used.size(); ++k)
        if (used[k]) refs.push_back(static_cast<int>(k));
    return refs;
}

// Writes exactly s.length bytes plus padding, which keeps the next record on a 4-byte boundary. It
// moves the work file's shared read position, hence the seek for each sample.
void Builder::copy_sample_data(const Sample& s, OutFile& out) const {
    char buf[16384];
    int64_t left = s.length;
    if (work_) std::fseek(work_, static_cast<long>(s.offset), SEEK_SET);
    while (left > 0) {
        size_t want = static_cast<size_t>(std::min<int64_t>(left, sizeof buf));
        size_t got = work_ ? std::fread(buf, 1, want, work_) : 0;
        // Bytes that can't be read become zeros, so the record still matches the length already
        // written in front of it.
        if (got < want) std::memset(buf + got, 0, want - got);
        out.write(buf, want);
        left -= static_cast<int64_t>(want);
    }
    put_padding(out, static_cast<uint64_t>(s.length));
}

namespace {

// Index of a sample in a preset's reference list.
int ref_index(const std::vector<int>& refs, int sample) {
    for (size_t k = 0; k < refs.size(); ++k)
        if (refs[k] == sample) return static_cast<int>(k);
    return 0;
}

// The "def " part shared by both forms: tag, size, offset table and the
// preset records written by WRITE_PRESET.
template <typename WritePreset>
void write_definitions(OutFile& out, size_t presets, uint64_t def_offset_field, WritePreset write_preset) {
    const uint64_t def_at = out.written();
    out.patch_u32le(def_offset_field, static_cast<uint32_t>(def_at));
    out.write("def ", 4);
    out.put_u32le(0);
    // Preset records vary in size, so the table is reserved as zeros and each slot patched just
    // before its record is written. The offsets count from the start of the file.
    const uint64_t table = out.written();
    for (size_t k = 0; k < presets; ++k) out.put_u32le(0);
    for (size_t k = 0; k < presets; ++k) {
        out.patch_u32le(table + 4 * k, static_cast<uint32_t>(out.written()));
        write_preset(k);
    }
    // The size leaves out the 8 bytes of the tag and the size field itself.
    out.patch_u32le(def_at + 4, static_cast<uint32_t>(out.written() - (def_at + 8)));
}

// Name, sample-record offsets and layer count: how both forms begin a
// preset record.
void put_preset_head(OutFile& out, const Preset& p, const std::vector<int>& refs,
                     const std::vector<uint32_t>& record_at) {
    put_name(out, p.name, 16);
    out.put_u32le(static_cast<uint32_t>(refs.size()));
    // RECORD_AT is indexed by builder list position, so the sample records must be written before
    // any preset head.
    for (int r : refs) out.put_u32le(record_at[r]);
    out.put_u32le(static_cast<uint32_t>(p.layers.size()));
}

}  // namespace

Outcome Builder::write_editing(const std::string& path) const {
    OutFile out;
    if (!out.open(path, OutForm::Binary)) return Outcome::failure(kSfCannotCreate, msg_cannot_create(path));
    out.write("yxmf", 4);
    out.put_u32le(static_cast<uint32_t>(samples_.size()));
    out.put_u32le(static_cast<uint32_t>(presets_.size()));
    out.put_u32le(0);  // offset of "def "
    out.write("smpl", 4);
    out.put_u32le(0);
    // Filled in list order with the file offset of each sample record, for the preset heads to
    // point at.
    std::vector<uint32_t> record_at;
    for (const Sample& s : samples_) {
        record_at.push_back(static_cast<uint32_t>(out.written()));
        put_name(out, s.name, 32);
        out.put_u32le(static_cast<uint32_t>(s.root_key));
        out.put_u32le(static_cast<uint32_t>(s.bits));
        out.put_u32le(static_cast<uint32_t>(s.rate));
        out.put_u32le(static_cast<uint32_t>(s.length));
        copy_sample_data(s, out);
    }
    // The header takes 16 bytes and the "smpl" tag 4, so the size field is at 20 and the records
    // start at 24. Padding between records counts towards the size.
    out.patch_u32le(20, static_cast<uint32_t>(out.written() - 24));
    write_definitions(out, presets_.size(), 12, [&](size_t k) {
        const Preset& p = presets_[k];
        const std::vector<int> refs = sample_refs(p);
        put_preset_head(out, p, refs, record_at);
        for (const Layer& l : p.layers) {
            put_name(out, l.name, 32);
            out.put_u32le(static_cast<uint32_t>(l.value));
            out.put_u32le(static_cast<uint32_t>(l.zones.size()));
            for (const Zone& z : l.zones) {
                out.put_u32le(static_cast<uint32_t>(ref_index(refs, z.sample)));
                out.put_u16le(static_cast<uint16_t>(z.key_low));
                out.put_u16le(static_cast<uint16_t>(z.key_high));
                uint32_t peak_bits;
                // Stores the float's bit pattern unchanged, so 1.5 is written as 0x3FC00000. The
                // envelope times stay in milliseconds in this form.
                std::memcpy(&peak_bits, &z.peak, 4);
                out.put_u32le(peak_bits);
                for (int32_t t : {z.delay, z.attack, z.hold, z.decay, z.release})
                    out.put_u32le(static_cast<uint32_t>(t));
            }
        }
    });
    if (!out.close()) return Outcome::failure(kSfCannotCreate, msg_cannot_create(path));
    return Outcome::success(kMsgAllDone);
}

Outcome Builder::write_playing(const std::string& path) const {
    OutFile out;
    if (!out.open(path, OutForm::Binary)) return Outcome::failure(kSfCannotCreate, msg_cannot_create(path));
    out.write("yxmf", 4);
    out.put_u32le(static_cast<uint32_t>(out_bits_));
    out.put_u32le(static_cast<uint32_t>(out_rate_));
    out.put_u32le(static_cast<uint32_t>(samples_.size()));
    out.put_u32le(static_cast<uint32_t>(presets_.size()));
    out.put_u32le(0);  // offset of "def "
    out.write("smpl", 4);
    out.put_u32le(0);
    std::vector<uint32_t> record_at;
    for (const Sample& s : samples_) {
        record_at.push_back(static_cast<uint32_t>(out.written()));
        // Width and rate stand once in the file header, so a record here carries just its length,
        // without padding, and the data.
        out.put_u32le(static_cast<uint32_t>(s.length));
        copy_sample_data(s, out);
    }
    // This header is 8 bytes longer than the editing form's, which moves the size field to 28 and
    // the first record to 32.
    out.patch_u32le(28, static_cast<uint32_t>(out.written() - 32));
    write_definitions(out, presets_.size(), 20, [&](size_t k) {
        const Preset& p = presets_[k];
        const std::vector<int> refs = sample_refs(p);
        put_preset_head(out, p, refs, record_at);
        for (const Layer& l : p.layers) {
            // Must equal the number of entries written below. A zone whose high key is under its
            // low key adds nothing here and its loop doesn't run. The test layer gives 49 + 47 =
            // 96.
            uint32_t keys = 0;
            for (const Zone& z : l.zones)
                if (z.key_high >= z.key_low) keys += static_cast<uint32_t>(z.key_high - z.key_low + 1);
            out.put_u16le(static_cast<uint16_t>(l.value));
            out.put_u16le(static_cast<uint16_t>(keys));
            for (const Zone& z : l.zones) {
                // The envelope doesn't depend on the key, so it is worked out once per zone.
                KeyEntry e = envelope_entry(z, out_rate_);
                // The position is used directly, so each zone must name an existing sample, even
                // one that covers no keys.
                const int root = samples_[z.sample].root_key;
                // Each key becomes one 40-byte entry: two 16-bit fields, the pitch and eight
                // envelope values. Overlapping zones each write their own entry for a shared key.
                for (int key = z.key_low; key <= z.key_high; ++key) {
                    out.put_u16le(static_cast<uint16_t>(key));
                    out.put_u16le(static_cast<uint16_t>(ref_index(refs, z.sample)));
                    out.put_u32le(pitch_ratio(key, root));
                    for (uint32_t v : {e.delay, e.attack, e.attack_slope, e.hold, e.decay, e.decay_slope,
                                       e.release, e.release_slope})
                        out.put_u32le(v);
                }
            }
        }
    });
    if (!out.close()) return Outcome::failure(kSfCannotCreate, msg_cannot_create(path));
    return Outcome::success(kMsgAllDone);
}

// Both writers read the same work file, which stays on disk until the next new_work() or the
// destructor. If the playing form fails, the editing form already written is left in place.
Outcome Builder::build() {
    Outcome o = prepare();
    if (!o.ok()) return o;
    o = write_editing(editing_path());
    if (!o.ok()) return o;
    return write_playing(playing_path());
}

}  // namespace yx::soundfont
