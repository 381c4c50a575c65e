// Full-screen blits against memcpy of the same bytes, and text output in
// characters per second. Report blit speed as the ratio of the memcpy time
// to the blit time (1.0 = as fast as memcpy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "test_machine.h"
#include "yxfont.h"
#include "yxgraphic.h"
#include "yxmem.h"

namespace {

struct Screen {
    YXDRAWSURFACE dst{};
    std::vector<unsigned char> src;
    explicit Screen(int bpp) {
        static bool booted = false;
        if (!booted) {
            yxtest_boot_library(32u << 20);
            booted = true;
        }
        dst.bpp = bpp;
        dst.buf_w = YXC_LCD_WIDTH;
        dst.buf_h = YXC_LCD_HEIGHT;
        YxMemSurfaceGet(&dst);
        src.resize(bytes());
        // Every fourth pixel is the transparent key 0.
        for (size_t i = 0; i < src.size(); i++) src[i] = (unsigned char)(i % 4 ? i * 7 + 1 : 0);
    }
    ~Screen() { yx_mem_func.free(dst.o_buffer); }
    size_t bytes() const { return (size_t)YXC_LCD_WIDTH * YXC_LCD_HEIGHT * (dst.bpp == 16 ? 2 : 1); }
};

void BM_Memcpy(benchmark::State& st) {
    Screen s((int)st.range(0));
    for (auto _ : st) {
        std::memcpy(s.dst.ptbuffer, s.src.data(), s.bytes());
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)s.bytes());
}

void BM_BitBlt(benchmark::State& st) {
    Screen s((int)st.range(0));
    for (auto _ : st) {
        if (s.dst.bpp == 16)
            YxBitBlt16(nullptr, &s.dst, 0, 0, 320, 240, s.src.data(), 0, 0, 320, 240);
        else
            YxBitBlt(nullptr, &s.dst, 0, 0, 320, 240, s.src.data(), 0, 0, 320, 240);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)s.bytes());
}

void BM_TransBlt(benchmark::State& st) {
    Screen s((int)st.range(0));
    for (auto _ : st) {
        if (s.dst.bpp == 16)
            YxTransBlt16(nullptr, &s.dst, 0, 0, 320, 240, s.src.data(), 0, 0, 320, 240, 0);
        else
            YxTransBlt(nullptr, &s.dst, 0, 0, 320, 240, s.src.data(), 0, 0, 320, 240, 0);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)s.bytes());
}

// A screen of mixed Korean and English text in a 16 x 16 / 8 x 16 font.
void BM_TextOut(benchmark::State& st) {
    Screen s(8);
    static std::vector<unsigned char> kor(344 * 32, 0x5A), eng(256 * 16, 0xA5);
    BGFONTINFO f{16, 16, 8, 16, 0, 0};
    YxFontInit(&f);
    YxFontResSet(kor.data(), eng.data());
    std::vector<unsigned char> text;
    const unsigned char words[] = "\xC7\xD1\xB1\xDB text \xB0\xA1\xB3\xAA\xB4\xD9 Hello ";
    int chars = 0;
    while (chars < 15 * 26) {
        for (const unsigned char* p = words; *p;) {
            int n = (*p & 0x80) ? 2 : 1;
            text.insert(text.end(), p, p + n);
            p += n;
            chars++;
        }
    }
    text.push_back(0);
    for (auto _ : st) {
        YxTextOut(nullptr, &s.dst, 0, 0, text.data(), 1);
        benchmark::ClobberMemory();
    }
    st.counters["chars_per_s"] = benchmark::Counter((double)chars * (double)st.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Memcpy)->Arg(8)->Arg(16);
BENCHMARK(BM_BitBlt)->Arg(8)->Arg(16);
BENCHMARK(BM_TransBlt)->Arg(8)->Arg(16);
BENCHMARK(BM_TextOut);

}  // namespace

BENCHMARK_MAIN();
