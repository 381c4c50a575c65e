// Mixing speed: seconds of sound mixed per second of CPU ("x_realtime").
//   MixFourStereo16: the mixing kernel alone, four 16-bit channels into
//     stereo 44100 Hz chunks of 96 frames, as the sound thread calls it.
//   SoundThreadFourStereo16: the whole path on the deterministic machine:
//     sound interrupts, task switches to the sound thread and back, the
//     kernel and the IIS service, with YxMain asleep.
#include <benchmark/benchmark.h>

#include <vector>

#include "host_sound.h"
#include "test_machine.h"
#include "yxfw_sound.h"
#include "yxos.h"
#include "yxsound.h"

namespace {

const int kRate = 44100;
const int kSamples = 4099;  // odd lengths: the channels wrap at different frames

std::vector<unsigned short> make_sample(int seed) {
    std::vector<unsigned short> s(kSamples + seed);
    unsigned v = 0x1234u * (seed + 1);
    for (unsigned short& w : s) {
        v = v * 1103515245u + 12345u;
        w = (unsigned short)(v >> 16);
    }
    return s;
}

void MixFourStereo16(benchmark::State& state) {
    std::vector<unsigned short> data[4] = {make_sample(0), make_sample(1), make_sample(2), make_sample(3)};
    SNDMIXER ch[MAX_PCMCHANNEL] = {};
    for (int i = 0; i < 4; ++i) {
        ch[i].i_ptr = ch[i].c_ptr = (unsigned char*)data[i].data();
        ch[i].i_length = ch[i].c_length = (int)data[i].size();
        ch[i].repeatflag = 1;
    }
    short buf[YXFW_SNDBUF_UNITS];
    int64_t frames = 0;
    for (auto _ : state) {
        int n = _YxPcmMixingStereo16(buf, ch, 96);
        benchmark::DoNotOptimize(buf);
        frames += n / 2;
    }
    state.counters["x_realtime"] = benchmark::Counter((double)frames / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(MixFourStereo16);

std::vector<unsigned short> g_data[4];

void four_voices_main(void*) {
    YxPcmInit(PCM_S44, PCM_16BIT);
    for (auto& d : g_data) YxPcmPlay(d.data(), (int)(2 * d.size()), 1);
    for (;;) YxThreadSleep(1000);
}

void SoundThreadFourStereo16(benchmark::State& state) {
    for (int i = 0; i < 4; ++i) g_data[i] = make_sample(i);
    yxtest_boot(four_voices_main);
    const uint32_t kTicks = 500;  // one second of machine time at 2 ms a tick
    double seconds = 0;
    for (auto _ : state) {
        yxhost_run_ticks(kTicks);
        seconds += kTicks * 0.002;
    }
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(SoundThreadFourStereo16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
