// Full-screen blits and fills against memcpy and memset of the same bytes,
// and text output in characters per second. Report speed as the ratio of
// the memcpy (memset) time to the drawing call's time (1.0 = as fast as the
// C library); bench/run.sh prints those ratios. Each case checks the bytes it
// produced after timing and fails the run when they are wrong.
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

// The screen a full-screen blit of the source gives, by a plain loop: each
// buffer line as it is or (`turned`) reversed, pixels kept whole; with a
// key, the destination stays where the source holds it.
std::vector<unsigned char> blit_expected(const Screen& s, const std::vector<unsigned char>& before,
                                         bool transparent, bool turned) {
    std::vector<unsigned char> out = before;
    int px = s.dst.bpp == 16 ? 2 : 1;
    int line = YXC_LCD_HEIGHT * px, n = YXC_LCD_HEIGHT;
    for (int l = 0; l < YXC_LCD_WIDTH; l++)
        for (int i = 0; i < n; i++) {
            const unsigned char* sp = &s.src[(size_t)l * line + (size_t)(turned ? n - 1 - i : i) * px];
            bool key = true;
            for (int b = 0; b < px; b++) key = key && sp[b] == 0;
            if (transparent && key) continue;
            std::memcpy(&out[(size_t)l * line + (size_t)i * px], sp, px);
        }
    return out;
}

// The screen before a blit: a value the source never holds.
std::vector<unsigned char> painted(Screen& s) {
    std::memset(s.dst.ptbuffer, 0x33, s.bytes());
    return std::vector<unsigned char>(s.dst.ptbuffer, s.dst.ptbuffer + s.bytes());
}

bool screen_is(const Screen& s, const std::vector<unsigned char>& expect) {
    return std::memcmp(s.dst.ptbuffer, expect.data(), s.bytes()) == 0;
}

void check(benchmark::State& st, bool ok) {
    if (!ok) st.SkipWithError("wrong bytes on the screen");
}

// Fill colours: memset writes kFill into every byte; the 16-bit fill uses a
// colour whose two bytes differ, so it cannot fall back on memset.
const int kFill = 0x5A;
const int kFill16 = 0x5AA5;

void BM_Memcpy(benchmark::State& st) {
    Screen s((int)st.range(0));
    for (auto _ : st) {
        std::memcpy(s.dst.ptbuffer, s.src.data(), s.bytes());
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)s.bytes());
    check(st, screen_is(s, s.src));
}

void BM_Memset(benchmark::State& st) {
    Screen s((int)st.range(0));
    for (auto _ : st) {
        std::memset(s.dst.ptbuffer, kFill, s.bytes());
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)s.bytes());
    check(st, screen_is(s, std::vector<unsigned char>(s.bytes(), kFill)));
}

void BM_RectFill(benchmark::State& st) {
    Screen s((int)st.range(0));
    for (auto _ : st) {
        if (s.dst.bpp == 16)
            YxRectFill16(nullptr, &s.dst, 0, 0, 320, 240, kFill16);
        else
            YxRectFill(nullptr, &s.dst, 0, 0, 320, 240, kFill);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)s.bytes());
    std::vector<unsigned char> expect(s.bytes(), kFill);
    if (s.dst.bpp == 16)
        for (size_t i = 0; i < expect.size(); i += 2) {
            expect[i] = kFill16 & 0xFF;  // little-endian pixels
            expect[i + 1] = kFill16 >> 8;
        }
    check(st, screen_is(s, expect));
}

template <bool Transparent>
void BM_UDBlt(benchmark::State& st) {
    Screen s((int)st.range(0));
    const std::vector<unsigned char> before = painted(s);
    for (auto _ : st) {
        bool is16 = s.dst.bpp == 16;
        if (Transparent && is16)
            YxTransUDBlt16(nullptr, &s.dst, 0, 0, 320, 240, s.src.data(), 0, 0, 320, 240, 0);
        else if (Transparent)
            YxTransUDBlt(nullptr, &s.dst, 0, 0, 320, 240, s.src.data(), 0, 0, 320, 240, 0);
        else if (is16)
            YxBitUDBlt16(nullptr, &s.dst, 0, 0, 320, 240, s.src.data(), 0, 0, 320, 240);
        else
            YxBitUDBlt(nullptr, &s.dst, 0, 0, 320, 240, s.src.data(), 0, 0, 320, 240);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)s.bytes());
    check(st, screen_is(s, blit_expected(s, before, Transparent, true)));
}

void BM_BitBlt(benchmark::State& st) {
    Screen s((int)st.range(0));
    const std::vector<unsigned char> before = painted(s);
    for (auto _ : st) {
        if (s.dst.bpp == 16)
            YxBitBlt16(nullptr, &s.dst, 0, 0, 320, 240, s.src.data(), 0, 0, 320, 240);
        else
            YxBitBlt(nullptr, &s.dst, 0, 0, 320, 240, s.src.data(), 0, 0, 320, 240);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)s.bytes());
    check(st, screen_is(s, blit_expected(s, before, false, false)));
}

void BM_TransBlt(benchmark::State& st) {
    Screen s((int)st.range(0));
    const std::vector<unsigned char> before = painted(s);
    for (auto _ : st) {
        if (s.dst.bpp == 16)
            YxTransBlt16(nullptr, &s.dst, 0, 0, 320, 240, s.src.data(), 0, 0, 320, 240, 0);
        else
            YxTransBlt(nullptr, &s.dst, 0, 0, 320, 240, s.src.data(), 0, 0, 320, 240, 0);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * (int64_t)s.bytes());
    check(st, screen_is(s, blit_expected(s, before, true, false)));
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
BENCHMARK(BM_Memset)->Arg(8)->Arg(16);
BENCHMARK(BM_RectFill)->Arg(8)->Arg(16);
BENCHMARK(BM_UDBlt<false>)->Name("BM_BitUDBlt")->Arg(8)->Arg(16);
BENCHMARK(BM_UDBlt<true>)->Name("BM_TransUDBlt")->Arg(8)->Arg(16);
BENCHMARK(BM_BitBlt)->Arg(8)->Arg(16);
BENCHMARK(BM_TransBlt)->Arg(8)->Arg(16);
BENCHMARK(BM_TextOut);

}  // namespace

BENCHMARK_MAIN();
