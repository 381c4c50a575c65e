/*
 * Parses SoundFont 2 bytes into an Sf2File and converts chosen presets into the console's font
 * files. read_sf2 cuts the RIFF lists into chunk views, then follows preset, bag, generator and
 * instrument indexes and flattens each preset into zones that combine both levels. build_from_sf2
 * resamples what those zones use, hands the samples to a Builder and writes the files last. It
 * does not check sample indexes again, so it needs an Sf2File that read_sf2 accepted.
 */
#include "soundfont/sf2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "sound/sound_source.h"
#include "soundfont/soundfont.h"

namespace yx::soundfont {

namespace {

using sound::le16;
using sound::le32;

struct Chunk {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The sub-chunks of a LIST body, by id.
bool list_chunks(const uint8_t* p, size_t n, std::map<std::string, Chunk>* out) {
    size_t at = 0;
    while (at + 8 <= n) {
        std::string id(reinterpret_cast<const char*>(p + at), 4);
        size_t len = le32(p + at + 4);
        // The loop test keeps n - at - 8 from wrapping below zero. A repeated id replaces the
        // earlier chunk, and fewer than 8 bytes left at the end are ignored.
        if (len > n - at - 8) return false;
        (*out)[id] = Chunk{p + at + 8, len};
        at += 8 + len + (len & 1);
    }
    return true;
}

// Generator numbers used here.
enum : int {
    kStartOfs = 0, kEndOfs = 1, kLoopStartOfs = 2, kLoopEndOfs = 3, kStartCoarse = 4, kEndCoarse = 12,
    kLoopStartCoarse = 45, kLoopEndCoarse = 50, kDelay = 33, kAttack = 34, kHold = 35, kDecay = 36,
    kSustain = 37, kRelease = 38, kInstrument = 41, kKeyRange = 43, kVelRange = 44, kAttenuation = 48,
    kCoarseTune = 51, kFineTune = 52, kSampleId = 53, kSampleModes = 54, kRootKey = 58, kGenCount = 61
};

// The set flags tell a generator given as 0 from an absent one, which decides whether a default
// applies.
struct GenSet {
    int32_t v[kGenCount] = {};
    bool set[kGenCount] = {};
};

struct Records {
    Chunk chunk;
    size_t size;
    size_t count() const { return chunk.size / size; }
    const uint8_t* at(size_t i) const { return chunk.data + i * size; }
};

// The generators of bag BAG of a bag list (4-byte records pointing into
// GENS), read into G on top of what it holds.
bool read_bag(const Records& bags, const Records& gens, size_t bag, GenSet* g) {
    // A bag ends where the next one starts, so the last record serves only as an end mark: starts
    // of 4 and 9 give generators 4 to 8.
    if (bag + 1 >= bags.count()) return false;
    size_t from = le16(bags.at(bag)), to = le16(bags.at(bag + 1));
    if (from > to || to > gens.count()) return false;
    for (size_t k = from; k < to; ++k) {
        const uint8_t* r = gens.at(k);
        int oper = (int)le16(r);
        if (oper >= kGenCount) continue;
        // A range is two unsigned bytes, low then high, not one signed number: keys 60 to 72 are
        // held as 60 + 72 * 256 = 18492.
        if (oper == kKeyRange || oper == kVelRange)
            g->v[oper] = r[2] | r[3] << 8;
        else
            g->v[oper] = (int16_t)le16(r + 2);
        g->set[oper] = true;
    }
    return true;
}

// Narrows the bounds rather than replacing them, so calls for the instrument and the preset
// intersect: 36..72 with 60..127 leaves 60..72. Ranges that do not meet leave low above high, and
// build_from_sf2 drops such zones.
void range_of(const GenSet& g, int oper, int* lo, int* hi) {
    if (!g.set[oper]) return;
    *lo = std::max(*lo, g.v[oper] & 0xFF);
    *hi = std::min(*hi, g.v[oper] >> 8 & 0xFF);
}

// The default replaces only a missing instrument value; the preset's amount is added after it. An
// absent attack with a preset value of 1200 gives -12000 + 1200 = -10800.
int get(const GenSet& inst, const GenSet& preset, int oper, int dflt) {
    int v = inst.set[oper] ? inst.v[oper] : dflt;
    if (preset.set[oper]) v += preset.v[oper];  // preset generators add
    return v;
}

Sf2Zone make_zone(const GenSet& ig, const GenSet& pg) {
    Sf2Zone z;
    range_of(ig, kKeyRange, &z.key_low, &z.key_high);
    range_of(pg, kKeyRange, &z.key_low, &z.key_high);
    range_of(ig, kVelRange, &z.vel_low, &z.vel_high);
    range_of(pg, kVelRange, &z.vel_low, &z.vel_high);
    // Sample, root, loop mode and offsets come from the instrument zone alone; preset values for
    // them are not used.
    z.sample = ig.v[kSampleId];
    z.root = ig.set[kRootKey] ? ig.v[kRootKey] : -1;
    z.tune_cents = get(ig, pg, kCoarseTune, 0) * 100 + get(ig, pg, kFineTune, 0);
    z.loop = (ig.v[kSampleModes] & 1) != 0;
    z.attenuation = get(ig, pg, kAttenuation, 0);
    z.sustain = get(ig, pg, kSustain, 0);
    // -12000 timecents is 2^-10 s, about 1 ms, so a stage that is not given is nearly instant.
    z.delay = get(ig, pg, kDelay, -12000);
    z.attack = get(ig, pg, kAttack, -12000);
    z.hold = get(ig, pg, kHold, -12000);
    z.decay = get(ig, pg, kDecay, -12000);
    z.release = get(ig, pg, kRelease, -12000);
    // Coarse offsets count steps of 32768 samples: coarse 1 with fine 10 is 32778. Unset
    // generators are 0 and add nothing.
    z.start_ofs = ig.v[kStartOfs] + 32768 * ig.v[kStartCoarse];
    z.end_ofs = ig.v[kEndOfs] + 32768 * ig.v[kEndCoarse];
    z.loop_start_ofs = ig.v[kLoopStartOfs] + 32768 * ig.v[kLoopStartCoarse];
    z.loop_end_ofs = ig.v[kLoopEndOfs] + 32768 * ig.v[kLoopEndCoarse];
    return z;
}

std::string name_of(const uint8_t* p) {
    size_t n = 0;
    while (n < 20 && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Zones beyond these (a file whose presets use their instruments over and
// over) are more than any sound font holds: the file is refused.
const size_t kMaxZones = 1 << 16;

// Calls ZONE(generators) for each zone of bags [from, to): a zone's own
// generators over the global zone's. A first zone without the generator
// that ends a zone (LAST: the instrument of a preset zone, the sample of an
// instrument zone) is the global zone; any other such zone is skipped.
template <typename ZoneFn>
bool each_zone(const Records& bags, const Records& gens, size_t from, size_t to, int last, ZoneFn zone) {
    if (from > to) return false;
    GenSet global;
    for (size_t b = from; b < to; ++b) {
        // Starting from a copy of the global zone lets the bag's own generators overwrite it. The
        // global set never has LAST, so the test below sees only what this bag gave.
        GenSet g = global;
        if (!read_bag(bags, gens, b, &g)) return false;
        if (!g.set[last]) {
            if (b == from) global = g;
            continue;
        }
        if (!zone(g)) return false;
    }
    return true;
}

// The zones of instrument I under the preset zone's generators PG.
bool instrument_zones(const std::map<std::string, Chunk>& pdta, size_t inst, const GenSet& pg,
                      std::vector<Sf2Zone>* out) {
    // at() throws for a missing id, so read_sf2 checks that these chunks exist before coming here.
    Records insts{pdta.at("inst"), 22}, bags{pdta.at("ibag"), 4}, gens{pdta.at("igen"), 4};
    if (inst + 1 >= insts.count()) return false;
    return each_zone(bags, gens, le16(insts.at(inst) + 20), le16(insts.at(inst + 1) + 20), kSampleId,
                     [&](const GenSet& g) {
                         out->push_back(make_zone(g, pg));
                         return out->size() <= kMaxZones;
                     });
}

bool read_presets(const std::map<std::string, Chunk>& pdta, Sf2File* out) {
    Records phdr{pdta.at("phdr"), 38}, bags{pdta.at("pbag"), 4}, gens{pdta.at("pgen"), 4};
    if (phdr.count() < 1) return false;
    size_t zones = 0;
    // The last header only supplies the end of the preset before it, so a list of one record
    // yields no presets and still succeeds.
    for (size_t p = 0; p + 1 < phdr.count(); ++p) {
        Sf2Preset preset;
        preset.name = name_of(phdr.at(p));
        preset.program = (int)le16(phdr.at(p) + 20);
        preset.bank = (int)le16(phdr.at(p) + 22);
        bool ok = each_zone(bags, gens, le16(phdr.at(p) + 24), le16(phdr.at(p + 1) + 24), kInstrument,
                            [&](const GenSet& g) {
                                return instrument_zones(pdta, (size_t)g.v[kInstrument], g, &preset.zones);
                            });
        if (!ok) return false;
        zones += preset.zones.size();
        if (zones > kMaxZones) return false;
        out->presets.push_back(preset);
    }
    return true;
}

bool read_samples(const Chunk& shdr, Sf2File* out) {
    Records r{shdr, 46};
    for (size_t i = 0; i + 1 < r.count(); ++i) {
        const uint8_t* p = r.at(i);
        Sf2Sample s;
        s.name = name_of(p);
        s.start = le32(p + 20);
        s.end = le32(p + 24);
        s.loop_start = le32(p + 28);
        s.loop_end = le32(p + 32);
        s.rate = le32(p + 36);
        s.root = p[40];
        s.correction = (int8_t)p[41];
        s.type = (int)le16(p + 44);
        out->samples.push_back(s);
    }
    return true;
}

}  // namespace

// OUT is emptied first but may be partly filled after a false, so use it only on true. Samples and
// names are copied, so BYTES need not outlive the call.
bool read_sf2(const uint8_t* bytes, size_t n, Sf2File* out) {
    *out = Sf2File{};
    if (n < 12 || std::memcmp(bytes, "RIFF", 4) || std::memcmp(bytes + 8, "sfbk", 4)) return false;
    // A declared size beyond the buffer is cut to the bytes present. It counts the 4 bytes of
    // "sfbk", so a size of 992 leaves 988 bytes of lists from offset 12.
    size_t riff = std::min<size_t>(le32(bytes + 4), n - 8);
    if (riff < 4) return false;
    std::map<std::string, Chunk> top, sdta, pdta;
    const uint8_t* body = bytes + 12;
    size_t at = 0, len = riff - 4;
    while (at + 12 <= len) {
        size_t size = le32(body + at + 4);
        // The size includes the 4-byte list kind, hence the minimum of 4 and the size - 4 passed
        // on. Lists of other kinds are stepped over, but a top-level chunk that is not a LIST
        // refuses the file.
        if (size > len - at - 8 || size < 4 || std::memcmp(body + at, "LIST", 4)) return false;
        std::string kind(reinterpret_cast<const char*>(body + at + 8), 4);
        std::map<std::string, Chunk>* into = kind == "sdta" ? &sdta : kind == "pdta" ? &pdta : nullptr;
        if (into && !list_chunks(body + at + 12, size - 4, into)) return false;
        at += 8 + size + (size & 1);
    }
    for (const char* id : {"phdr", "pbag", "pgen", "inst", "ibag", "igen", "shdr"})
        if (!pdta.count(id)) return false;
    if (!sdta.count("smpl")) return false;
    const Chunk& smpl = sdta["smpl"];
    out->data.resize(smpl.size / 2);
    for (size_t i = 0; i < out->data.size(); ++i) out->data[i] = (int16_t)le16(smpl.data + 2 * i);
    if (!read_samples(pdta["shdr"], out) || !read_presets(pdta, out)) return false;
    for (const Sf2Preset& p : out->presets)
        for (const Sf2Zone& z : p.zones)
            if (z.sample < 0 || (size_t)z.sample >= out->samples.size()) return false;
    return true;
}

Outcome read_sf2_file(const std::string& path, Sf2File* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Outcome::failure(kSfNoSample, path + "\n" + kMsgBadSf2);
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + got);
    std::fclose(f);
    if (!read_sf2(bytes.data(), bytes.size(), out)) return Outcome::failure(kSfNoSample, path + "\n" + kMsgBadSf2);
    return Outcome::success();
}

bool parse_preset_choice(const std::string& text, int* bank, int* program) {
    unsigned b = 0, p = 0;
    char tail = 0;
    // The extra %c catches trailing text: "0:40" converts two fields, while "0:40x" converts three
    // and is refused. A refusal leaves the outputs as they were.
    if (std::sscanf(text.c_str(), "%u:%u%c", &b, &p, &tail) != 2 || b > 255 || p > 127) return false;
    *bank = (int)b;
    *program = (int)p;
    return true;
}

std::string editing_path_for(const std::string& playing) {
    std::string base = playing;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".gmf") == 0) base.resize(base.size() - 4);
    return base + ".wgmf";
}

namespace {

const int kRate = 22050;
const int kRefVelocity = 100;  // the zones of a velocity-split preset chosen for the font

int ms_of(int timecents) {
    // Every 1200 timecents double the time: 0 is 1000 ms, -1200 is 500 ms and -12000 rounds to 1
    // ms. The clamp turns 6000, which is 32 s, into 20000 ms.
    double s = std::pow(2.0, timecents / 1200.0);
    return (int)std::lround(std::clamp(s, 0.0, 20.0) * 1000.0);
}

// 200 centibels are a factor of 10, so 60 gives about 0.501. Negative values count as 0, which
// keeps the gain at 1 or below.
double gain_of(int centibels) { return std::pow(10.0, -std::max(0, centibels) / 200.0); }

// The zone's sample resampled to 22050 Hz so that it sounds at ROOT (a key
// of 24..119), its loop repeated; scaled by GAIN.
std::vector<int16_t> resample(const Sf2File& sf2, const Sf2Zone& z, int root, double gain) {
    const Sf2Sample& s = sf2.samples[(size_t)z.sample];
    const int64_t n = (int64_t)sf2.data.size();
    // Each bound is clamped against the one before it, which keeps the loop inside start..end and
    // both inside the data whatever the offsets say. An end before the start gives an empty
    // sample.
    int64_t start = std::clamp<int64_t>((int64_t)s.start + z.start_ofs, 0, n);
    int64_t end = std::clamp<int64_t>((int64_t)s.end + z.end_ofs, start, n);
    int64_t ls = std::clamp<int64_t>((int64_t)s.loop_start + z.loop_start_ofs, start, end);
    int64_t le = std::clamp<int64_t>((int64_t)s.loop_end + z.loop_end_ofs, ls, end);
    const bool loop = z.loop && le - ls >= 2;
    const int sample_root = z.root >= 0 ? z.root : (s.root <= 127 ? s.root : 60);
    // The shift that makes the data sound at ROOT: a sample whose own root is 12, stored at root
    // 24, needs 1200 cents, which doubles the step.
    const double cents = (root - sample_root) * 100.0 + z.tune_cents + s.correction;
    // Source samples per output sample: a 44100 Hz sample with 0 cents moves by 2. A rate of 0 is
    // taken as 22050.
    const double step = (s.rate ? s.rate : kRate) / (double)kRate * std::pow(2.0, cents / 1200.0);
    auto src = [&](double pos) {
        // Positions count from start. With a loop from 100 to 300, position 350 becomes 100 + 50 =
        // 150.
        if (loop && pos >= (double)(le - start)) pos = (double)(ls - start) + std::fmod(pos - (double)(le - start), (double)(le - ls));
        int64_t i = (int64_t)pos;
        double f = pos - (double)i;
        auto at = [&](int64_t k) { return start + k < end ? sf2.data[(size_t)(start + k)] : 0; };
        return at(i) * (1 - f) + at(i + 1) * f;
    };
    // The step turns kLoopSeconds of output into source positions, so a looped sample lasts at
    // least that long at any pitch, unless the 30-second cap below is reached first.
    double length = loop ? std::max((double)(end - start), kLoopSeconds * kRate * step) : (double)(end - start);
    std::vector<int16_t> out;
    for (double pos = 0; pos < length && out.size() < (size_t)(30 * kRate); pos += step)
        out.push_back((int16_t)std::clamp(std::lround(src(pos) * gain), -32768L, 32767L));
    return out;
}

}  // namespace

Outcome build_from_sf2(const Sf2File& sf2, const std::vector<int>& chosen, const std::string& playing) {
    std::vector<const Sf2Preset*> picked;
    for (const Sf2Preset& p : sf2.presets)
        if (chosen.empty() || std::find(chosen.begin(), chosen.end(), p.bank * 128 + p.program) != chosen.end())
            picked.push_back(&p);
    if (picked.empty() || (!chosen.empty() && picked.size() < chosen.size()))
        return Outcome::failure(kSfNoSample, kMsgNoPreset);
    std::string dir = playing.substr(0, playing.find_last_of('/') == std::string::npos ? 0 : playing.find_last_of('/'));
    Builder b(dir.empty() ? "." : dir);
    Outcome o = b.begin();
    if (!o.ok()) return o;
    // One console sample per distinct (sample, root, tuning, loop, gain).
    std::map<std::tuple<int, int, int, int, int, int>, int> made;
    std::vector<Preset> presets;
    int added = 0;
    // Zones wait here with their sample's order number, because sample_position is asked only
    // after end_samples has succeeded.
    struct Pending { size_t preset; Zone zone; int added; };
    std::vector<Pending> zones;
    for (size_t k = 0; k < picked.size(); ++k) {
        const Sf2Preset& p = *picked[k];
        Preset out;
        std::snprintf(out.name, sizeof out.name, "%s", p.name.c_str());
        Layer layer;
        std::snprintf(layer.name, sizeof layer.name, "%s", p.name.c_str());
        layer.value = p.bank * 128 + p.program;
        out.layers.push_back(layer);
        // Pushed before its zones are filtered, so k indexes picked and presets alike, and a
        // preset whose zones are all dropped still goes in with an empty layer.
        presets.push_back(out);
        for (const Sf2Zone& z : p.zones) {
            const Sf2Sample& s = sf2.samples[(size_t)z.sample];
            if (z.vel_low > kRefVelocity || z.vel_high < kRefVelocity) continue;
            if (s.type & 2) continue;  // the right half of a stereo pair
            int lo = std::max(z.key_low, kLowestKey), hi = std::min(z.key_high, kHighestKey);
            if (lo > hi) continue;
            // The same choice of root as in resample, here clamped to the console's keys. resample
            // makes up the difference in pitch, so the two rules have to change together.
            const int root = std::clamp(z.root >= 0 ? z.root : (s.root <= 127 ? s.root : 60), kLowestKey, kHighestKey);
            // The console's envelope sustains at 1.0 and peaks above it: the
            // samples carry the sustain level, the peak its inverse.
            const double peak = std::min(8.0, 1.0 / gain_of(std::min(z.sustain, 1440)));
            // With sustain 60 and no attenuation the peak is about 1.995 and the gain 0.501, so
            // the peak restores full level. The cap of 8 is reached near 181 centibels; deeper
            // sustains stay at an eighth of the peak.
            const double gain = gain_of(z.attenuation) / peak;
            auto key = std::make_tuple(z.sample, root, z.tune_cents, z.loop, z.attenuation, (int)(peak * 1000));
            auto it = made.find(key);
            if (it == made.end()) {
                std::vector<int16_t> data = resample(sf2, z, root, gain);
                Sample meta;
                std::snprintf(meta.name, sizeof meta.name, "%s", s.name.c_str());
                meta.root_key = root;
                o = b.add_sample(meta, data.data(), data.size());
                if (!o.ok()) return o;
                // The number follows the order of the add_sample calls, and sample_position is
                // later asked by it.
                it = made.emplace(key, added++).first;
            }
            Zone out_zone;
            out_zone.key_low = (int16_t)lo;
            out_zone.key_high = (int16_t)hi;
            out_zone.peak = (float)peak;
            out_zone.delay = ms_of(z.delay);
            out_zone.attack = ms_of(z.attack);
            out_zone.hold = ms_of(z.hold);
            out_zone.decay = ms_of(z.decay);
            out_zone.release = ms_of(z.release);
            zones.push_back({k, out_zone, it->second});
        }
    }
    o = b.end_samples();
    if (!o.ok()) return o;
    for (Pending& z : zones) {
        z.zone.sample = b.sample_position(z.added);
        presets[z.preset].layers[0].zones.push_back(z.zone);
    }
    // The lists run newest first: added last to first, the presets keep the
    // SoundFont's order in the file.
    for (auto p = presets.rbegin(); p != presets.rend(); ++p) b.add_preset(*p);
    // The playing file is attempted only once the editing file has been written.
    o = b.write_editing(editing_path_for(playing));
    if (!o.ok()) return o;
    return b.write_playing(playing);
}

}  // namespace yx::soundfont
