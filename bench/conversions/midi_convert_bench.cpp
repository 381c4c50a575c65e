// The card-mode MIDI merge over synthetic format-1 songs: 120 bpm at 480
// ticks per quarter, every track playing an eighth note per eighth beat.
// Arguments: tracks, minutes. The counter "tick_tracks" is the song's
// length in ticks times its track count, the bound the merge's cost grows
// with; "events_per_s" shows the rate of written events.
#include <benchmark/benchmark.h>

#include <vector>

#include "midi/midi.h"

namespace {

void put_vlq(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t tmp[5];
    int k = 0;
    do {
        tmp[k++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (k--) out.push_back(static_cast<uint8_t>(tmp[k] | (k ? 0x80 : 0)));
}

std::vector<uint8_t> song(int tracks, int minutes, int step_ticks) {
    const uint32_t division = 480;
    const uint32_t ticks = static_cast<uint32_t>(minutes) * 120 * division;
    std::vector<uint8_t> f{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, static_cast<uint8_t>(tracks >> 8),
                           static_cast<uint8_t>(tracks), division >> 8, division & 0xFF};
    for (int t = 0; t < tracks; ++t) {
        std::vector<uint8_t> d;
        if (t == 0) d.insert(d.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
        const uint8_t ch = static_cast<uint8_t>(t & 15);
        for (uint32_t at = 0; at + static_cast<uint32_t>(step_ticks) <= ticks; at += static_cast<uint32_t>(step_ticks)) {
            const uint8_t key = static_cast<uint8_t>(36 + (at / static_cast<uint32_t>(step_ticks) + static_cast<uint32_t>(t) * 5) % 48);
            put_vlq(d, 0);
            d.insert(d.end(), {static_cast<uint8_t>(0x90 | ch), key, 0x60});
            put_vlq(d, static_cast<uint32_t>(step_ticks) - 1);
            d.insert(d.end(), {key, 0x00});  // running status note-off
        }
        d.insert(d.end(), {0x00, 0xFF, 0x2F, 0x00});
        f.insert(f.end(), {'M', 'T', 'r', 'k'});
        for (int s = 24; s >= 0; s -= 8) f.push_back(static_cast<uint8_t>(d.size() >> s));
        f.insert(f.end(), d.begin(), d.end());
    }
    return f;
}

void run(benchmark::State& state, int step_ticks) {
    const int tracks = static_cast<int>(state.range(0));
    const int minutes = static_cast<int>(state.range(1));
    std::vector<uint8_t> f = song(tracks, minutes, step_ticks);
    uint32_t stream = 0;
    for (auto _ : state) {
        yx::OutFile out;
        out.open_memory(yx::OutForm::Binary);
        stream = yx::midi::write_converted_sbg(f.data(), f.size(), out, "bench");
        out.close();
        benchmark::DoNotOptimize(out.memory().data());
    }
    const double ticks = minutes * 120.0 * 480.0;
    const double events = tracks * (ticks / step_ticks) * 2;
    state.counters["tick_tracks"] = ticks * tracks;
    state.counters["stream_bytes"] = stream;
    state.counters["events_per_s"] =
        benchmark::Counter(events * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// An eighth note every eighth beat (60 ticks).
void BM_MidiMerge(benchmark::State& state) { run(state, 60); }
// Dense: a note every tick pair, so nearly every tick carries events.
void BM_MidiMergeDense(benchmark::State& state) { run(state, 2); }

}  // namespace

BENCHMARK(BM_MidiMerge)
    ->ArgsProduct({{1, 2, 4, 8, 16}, {10}})
    ->ArgsProduct({{16}, {1, 2, 5, 10}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MidiMergeDense)->ArgsProduct({{1, 4, 16}, {1, 2}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
