// PCM sample-rate finder: the console's sound clock is the CPU clock
// divided by 256 or 384 and by one of a few divisors; this finds the input
// sample rate closest to a wanted output format.
#pragma once

#include <cstdint>
#include <string>

namespace yx {

struct PcmEntry {
    const char* name;  // "PCM_M11" ...
    int wanted;        // the entry's rate
};

inline constexpr int kPcmEntryCount = 6;
// In list order: PCM_M11, PCM_S11, PCM_M22, PCM_S22, PCM_M44, PCM_S44.
const PcmEntry& pcm_entry(int index);
// Index of an entry by name, -1 when unknown.
int pcm_entry_index(const std::string& name);

struct SampleRateChoice {
    std::int64_t rate = 0;      // the closest candidate
    int divisor = 0;            // its divisor
    int prescale = 0;           // 256 or 384
    std::int64_t distance = 0;  // |rate - wanted|
};

// The best candidate for a clock in Hz and a wanted rate.
SampleRateChoice best_sample_rate(std::int64_t clock_hz, int wanted);

// The rate shown for an entry: the best candidate, halved for the stereo
// entries (odd positions in the list).
std::int64_t input_sample_rate(std::int64_t clock_mhz, int entry_index);

}  // namespace yx
