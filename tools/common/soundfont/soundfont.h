// The sound-font builder: the console's instrument file "yxmf" in its
// editing form (".wgmf": names and envelope times) and its playing form
// (".gmf": every key of every zone expanded into a ready-made entry).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "export/out_file.h"
#include "export/outcome.h"

namespace yx::soundfont {

struct Sample {
    char name[32] = {};
    int32_t root_key = 0;
    int32_t bits = 0;
    int32_t rate = 0;
    int32_t length = 0;   // bytes of sample data
    int64_t offset = 0;   // where the data lies in the work file
};

struct Zone {
    int sample = 0;  // position in the builder's sample list
    int16_t key_low = 0, key_high = 0;
    float peak = 0;
    int32_t delay = 0, attack = 0, hold = 0, decay = 0, release = 0;  // ms
};

struct Layer {
    char name[32] = {};
    int32_t value = 0;
    std::vector<Zone> zones;  // newest first
};

struct Preset {
    char name[16] = {};
    std::vector<Layer> layers;  // newest first
};

// One key of a zone in the playing form.
struct KeyEntry {
    uint16_t key = 0, sample_index = 0;
    uint32_t pitch = 0;  // 16.16
    uint32_t delay = 0, attack = 0, attack_slope = 0, hold = 0, decay = 0, decay_slope = 0,
             release = 0, release_slope = 0;
};

inline constexpr int kLowestKey = 24, kHighestKey = 119;

// Equal-tempered frequency (key 69 = 440 Hz), 0 outside 24..119.
float key_frequency(int key);
// f(key) / f(root) as 16.16, 65536 for the root itself; 0 when a key has
// no frequency.
uint32_t pitch_ratio(int key, int root);
// The envelope part of a key entry at output rate RATE.
KeyEntry envelope_entry(const Zone& z, int rate);

enum SoundFontError { kSfOk = 0, kSfNoFolder, kSfNoSample, kSfCannotCreate };

class Builder {
public:
    // DIR is the host form of the fixed folder "data\sfont_res\".
    explicit Builder(std::string dir);
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // Closes and deletes the open work file, creates the first free
    // "noname%d.poo" and empties the lists.
    Outcome new_work();
    // Build steps 1 to 3: sample rate and width, new work file, the twelve
    // sine samples, the test preset.
    Outcome prepare();
    // For the default folder: a missing folder is made, and a folder with
    // none of the twelve sine files takes the kit's own sine samples (the
    // same pitches, 0.25 s of 16-bit 22050 Hz each). A folder holding only
    // some of them is still an error.
    void use_builtin_sines(bool on) { builtin_ = on; }
    Outcome write_editing(const std::string& path) const;
    Outcome write_playing(const std::string& path) const;
    // The whole build into DIR/test.wgmf and DIR/test.gmf.
    Outcome build();

    // A build from samples the caller gives (a SoundFont 2 file): begin()
    // sets 16 bits at 22050 Hz and starts a new work file, add_sample()
    // stores each sample (its length is COUNT samples of 16 bits; the list
    // runs newest first, so the k-th sample added, from 0, sits at
    // sample_position(k) once all are in), add_preset() puts a preset in
    // front of the list, end_samples() makes the work file readable for the
    // writers.
    Outcome begin();
    Outcome add_sample(const Sample& s, const int16_t* data, size_t count);
    int sample_position(int added) const { return static_cast<int>(samples_.size()) - 1 - added; }
    void add_preset(const Preset& p) { presets_.insert(presets_.begin(), p); }
    Outcome end_samples();

    std::string editing_path() const { return dir_ + "/test.wgmf"; }
    std::string playing_path() const { return dir_ + "/test.gmf"; }
    const std::string& work_path() const { return work_path_; }
    const std::vector<Sample>& samples() const { return samples_; }
    const std::vector<Preset>& presets() const { return presets_; }

    // The distinct samples a preset's zones use, in sample-list order.
    std::vector<int> sample_refs(const Preset& p) const;

private:
    void close_work();
    Outcome load_sample(int i);
    void add_test_preset();
    void copy_sample_data(const Sample& s, OutFile& out) const;

    bool builtin_sines_needed() const;
    Outcome add_builtin_sine(int i);

    std::string dir_;
    bool builtin_ = false;
    std::string work_path_;
    FILE* work_ = nullptr;
    int out_bits_ = 16;
    int out_rate_ = 22050;
    std::vector<Sample> samples_;   // newest first
    std::vector<Preset> presets_;   // newest first
};

}  // namespace yx::soundfont
