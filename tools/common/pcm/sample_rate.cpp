#include "pcm/sample_rate.h"

namespace yx {

namespace {

constexpr PcmEntry kEntries[kPcmEntryCount] = {
    {"PCM_M11", 11025}, {"PCM_S11", 22050}, {"PCM_M22", 22050},
    {"PCM_S22", 44100}, {"PCM_M44", 44100}, {"PCM_S44", 88200},
};

constexpr int kDivisors[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16};

// The search starts from this distance (seven hex digits), so a candidate
// farther away than that is never chosen.
constexpr std::int64_t kStartDistance = 0x7FFFFFF;

SampleRateChoice best_of(std::int64_t clock_hz, int prescale, int wanted) {
    SampleRateChoice best{0, 0, prescale, kStartDistance};
    for (int d : kDivisors) {
        std::int64_t candidate = clock_hz / prescale / d;
        std::int64_t distance = candidate > wanted ? candidate - wanted : wanted - candidate;
        // Only a strictly smaller distance replaces: the first of equals stays.
        if (distance < best.distance) best = {candidate, d, prescale, distance};
    }
    return best;
}

}  // namespace

const PcmEntry& pcm_entry(int index) { return kEntries[index]; }

int pcm_entry_index(const std::string& name) {
    for (int i = 0; i < kPcmEntryCount; ++i)
        if (name == kEntries[i].name) return i;
    return -1;
}

SampleRateChoice best_sample_rate(std::int64_t clock_hz, int wanted) {
    SampleRateChoice by256 = best_of(clock_hz, 256, wanted);
    SampleRateChoice by384 = best_of(clock_hz, 384, wanted);
    return by384.distance < by256.distance ? by384 : by256;
}

std::int64_t input_sample_rate(std::int64_t clock_mhz, int entry_index) {
    std::int64_t rate = best_sample_rate(clock_mhz * 1000000, kEntries[entry_index].wanted).rate;
    return entry_index % 2 ? rate / 2 : rate;
}

}  // namespace yx
