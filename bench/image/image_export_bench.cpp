// Hot paths of the image engine on pictures held in memory: the column-word
// exporter in both forms and the remap table of a standard palette.
#include <benchmark/benchmark.h>

#include <vector>

#include "image/frame_export.h"
#include "image/palette.h"

namespace {

// Multiplicative hashing gives repeatable, scattered bytes: the cast keeps bits 24 to 31 of the
// product, so i = 1 gives 0x9E and i = 2 gives 0x3C. The buffer spans whole strides, so row
// padding is filled too.
std::vector<std::uint8_t> picture(int w, int h) {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(yx::row_stride(w)) * h);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
    return rows;
}

void BM_ExportBinary(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> rows = picture(side, side);
    yx::PixelRows px{rows.data(), rows.size(), side, side, yx::row_stride(side)};
    yx::FrameExport job("b.yxg", yx::OutputForm::Binary, side, side, yx::FrameSettings::whole(side, side));
    for (auto _ : state) {
        // A fresh string each round keeps output from piling up between iterations; its allocation
        // is timed too.
        std::string out;
        benchmark::DoNotOptimize(job.run(out, px, nullptr));
    }
    // One byte per pixel, padding left out; starting with a 64-bit operand keeps the product out
    // of int.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * side * side);
}
BENCHMARK(BM_ExportBinary)->Arg(256)->Arg(2048);

void BM_ExportTextFrames(benchmark::State& state) {
    std::vector<std::uint8_t> rows = picture(512, 512);
    // The literal stride must equal row_stride(512), which sized the rows.
    yx::PixelRows px{rows.data(), rows.size(), 512, 512, 512};
    yx::FrameSettings f;
    // 16 frames of 32 pixels make 512 each way, so the 256 frames cover the picture exactly.
    f.x_frames = 16, f.y_frames = 16, f.total = 256, f.frame_width = 32, f.frame_height = 32;
    yx::FrameExport job("t.txt", yx::OutputForm::Text, 512, 512, f);
    for (auto _ : state) {
        std::string out;
        benchmark::DoNotOptimize(job.run(out, px, nullptr));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 512 * 512);
}
BENCHMARK(BM_ExportTextFrames);

void BM_RemapTable(benchmark::State& state) {
    yx::Palette768 standard{};
    std::uint8_t table[1024];
    // The cast wraps modulo 256: i = 37 gives 259, stored as 3.
    for (int i = 0; i < 768; ++i) standard[i] = static_cast<std::uint8_t>(i * 7);
    for (int i = 0; i < 1024; ++i) table[i] = static_cast<std::uint8_t>(i * 13);
    for (auto _ : state) benchmark::DoNotOptimize(yx::build_remap(standard, table, 4, 2, 1, 0));
}
BENCHMARK(BM_RemapTable);

}  // namespace
BENCHMARK_MAIN();
