// Drawing services of the firmware, shared by the ports: the clip check, the
// blitters, the fills, the ellipse and the glyph output. Portable loops over
// the column-ordered buffers (vector paths where the processor has them);
// each service is one interrupt point.
#include <stdint.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "fw_gfx.h"
#include "fw_port.h"
#include "yxfw_gfx.h"
#if defined(__arm__)
#include "arm_gfx.h"
#endif

namespace {

void (*s_glyph_trace)(const _BGFONT*, void*) = nullptr;
void* s_glyph_trace_ctx = nullptr;

// Line lengths of the memory layout: whatever a record says, a line is a
// whole number of words.
int round4(int bytes) { return (bytes + 3) & ~3; }

// The blit model in logical coordinates, then turned into buffer
// coordinates for the blitters (see yxfw_gfx.h), in the integer type I:
// 64 bits clip sizes and positions anywhere in the int range instead of
// wrapping; 32 bits give the same where no value below can leave them.
template <typename I>
void clip_in(_YXCLIP* c, int bytes_per_pixel) {
    I sx = c->sx < 0 ? 0 : c->sx;
    I sy = c->sy < 0 ? 0 : c->sy;
    I imgw = c->sw, imgh = c->sh;
    I w = c->width, h = c->height;
    if (w > imgw - sx) w = imgw - sx;
    if (h > imgh - sy) h = imgh - sy;
    if (w <= 0 || h <= 0) return;

    // Cuts on each side of the destination piece; the mapping stays.
    I cut_l = (I)c->clip_l - c->dx;
    I cut_t = (I)c->clip_t - c->dy;
    I cut_r = (I)c->dx + w - c->clip_r;
    I cut_b = (I)c->dy + h - c->clip_b;
    if (cut_l < 0) cut_l = 0;
    if (cut_t < 0) cut_t = 0;
    if (cut_r < 0) cut_r = 0;
    if (cut_b < 0) cut_b = 0;
    if (cut_l + cut_r >= w || cut_t + cut_b >= h) return;

    I x = c->dx + cut_l;
    I y = c->dy + cut_t;
    I cw = w - (cut_l + cut_r);
    I ch = h - (cut_t + cut_b);
    // Mirrored, the columns cut on the destination's right are the source
    // piece's leftmost ones, so the visible source columns start cut_r in.
    I src_x = sx + (c->flagflip ? cut_r : cut_l);
    I src_y = sy + cut_t;

    c->dy = (int)x;
    c->height = (int)cw;
    c->dx = (int)(c->buf_h - y - ch);
    c->width = (int)ch;
    c->sy = (int)src_x;
    c->sx = (int)(imgh - src_y - ch);
    c->sw = (int)((imgh * bytes_per_pixel + 3) & ~(I)3);
    c->flag = 1;
}

// True when every field of the record lies in 0 .. 2^28 - 1, as they do
// for a piece drawn whole or cut at the right and bottom edges: each value
// clip_in forms is a sum or difference of at most four of them, so none
// leaves 32 bits. Other records, negative places among them, take the
// 64-bit clip.
bool clip_fits_32(const _YXCLIP* c) {
    const unsigned all = (unsigned)(c->dx | c->dy | c->width | c->height | c->sx | c->sy | c->sw | c->sh |
                                    c->clip_l | c->clip_t | c->clip_r | c->clip_b | c->buf_h);
    return all < (1u << 28);
}

// The 64-bit clip out of line, so that its set-up stays off the common path.
__attribute__((noinline)) void clip_wide(_YXCLIP* c, int bytes_per_pixel) {
    clip_in<long long>(c, bytes_per_pixel);
}

void clip_check(_YXCLIP* c, int bytes_per_pixel) {
    yxhost_irq_point();
    c->flag = 0;
    if (clip_fits_32(c)) clip_in<int>(c, bytes_per_pixel);
    else clip_wide(c, bytes_per_pixel);
}

template <typename T>
struct Lines {
    T* dest;
    const T* src;
    int dpitch, spitch;  // in pixels
};

template <typename T>
Lines<T> lines_of(const _YXDRAWINFO* d) {
    Lines<T> l;
    l.dpitch = round4(d->tgpitch) / (int)sizeof(T);
    l.spitch = round4(d->pitch) / (int)sizeof(T);
    l.dest = (T*)d->dest_addr + (long)d->dy * l.dpitch + d->dx;
    l.src = (const T*)d->sour_addr + (long)d->sy * l.spitch + d->sx;
    return l;
}

#if defined(__arm__)
// The first source line a blit takes and the step to the next, in bytes:
// with reverse_lines the source lines go bottom up.
template <typename T>
const uint8_t* first_source_line(const Lines<T>& l, int height, bool reverse_lines) {
    return (const uint8_t*)(reverse_lines ? l.src + (long)(height - 1) * l.spitch : l.src);
}
template <typename T>
long source_step(const Lines<T>& l, bool reverse_lines) {
    return (reverse_lines ? -(long)l.spitch : (long)l.spitch) * (long)sizeof(T);
}
#endif

// yxhost_gfx_limit_vectors: 0 the portable loops only; above, the
// processor's own paths (vector units, or the ARM kernels of arm_gfx.h).
int s_vector_limit = 2;

template <typename T>
void copy_lines(const _YXDRAWINFO* d, bool reverse_lines) {
    yxhost_irq_point();
    if (d->width <= 0 || d->height <= 0) return;
    Lines<T> l = lines_of<T>(d);
    size_t bytes = (size_t)d->width * sizeof(T);
#if defined(__arm__)
    if (s_vector_limit >= 1) {
        // Lines that meet without a gap on both sides (whole surfaces) are
        // one run, as the fills take them.
        if (!reverse_lines && d->width == l.dpitch && d->width == l.spitch) {
            yxarm_copy(l.dest, l.src, bytes * (size_t)d->height);
            return;
        }
        yxarm_copy_rect((uint8_t*)l.dest, first_source_line(l, d->height, reverse_lines), bytes, d->height,
                        (long)l.dpitch * (long)sizeof(T), source_step(l, reverse_lines));
        return;
    }
#endif
    for (int j = 0; j < d->height; j++) {
        int sj = reverse_lines ? d->height - 1 - j : j;
        memcpy(l.dest + (long)j * l.dpitch, l.src + (long)sj * l.spitch, bytes);
    }
}

// One line of a transparent copy: the destination stays where the source
// holds the key. 16 bytes at a time with the compiler's vector types, the
// tail pixel by pixel.
template <typename T>
struct Vec16 {
    typedef T Vec __attribute__((vector_size(16)));
    static constexpr int lanes = (int)(16 / sizeof(T));
    // Every lane holding v.
    static Vec splat(T v) {
        Vec out;
        for (int k = 0; k < lanes; k++) out[k] = v;
        return out;
    }
};

template <typename T>
void trans_span(T* dp, const T* sp, int n, T key) {
    typedef typename Vec16<T>::Vec Vec;
    const int lanes = Vec16<T>::lanes;
    const Vec keys = Vec16<T>::splat(key);
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        Vec s, dv;
        memcpy(&s, sp + i, 16);
        memcpy(&dv, dp + i, 16);
        Vec keep = (Vec)(s == keys);
        dv = (dv & keep) | (s & ~keep);
        memcpy(dp + i, &dv, 16);
    }
    for (; i < n; i++)
        if (sp[i] != key) dp[i] = sp[i];
}

// Sixteen bytes of pixels ending right before end, in reverse pixel order:
// bytes for the 8-bit blitters, halfwords for the 16-bit ones. With SSE2
// (every x86-64) a few shuffles; elsewhere two byte-swapped 64-bit words.
#if defined(__SSE2__)
inline __m128i load_reversed(const unsigned char* end, int pixel_bytes) {
    __m128i v = _mm_loadu_si128((const __m128i*)(end - 16));
    v = _mm_shufflelo_epi16(v, 0x1B);
    v = _mm_shufflehi_epi16(v, 0x1B);
    v = _mm_shuffle_epi32(v, 0x4E);
    if (pixel_bytes == 1) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    return v;
}
#else
inline uint64_t reverse_pixels(uint64_t v, int pixel_bytes) {
    v = __builtin_bswap64(v);
    if (pixel_bytes == 2) v = (v >> 8 & 0x00FF00FF00FF00FFull) | (v & 0x00FF00FF00FF00FFull) << 8;
    return v;
}
typedef uint64_t Words __attribute__((vector_size(16)));
inline Words load_reversed(const unsigned char* end, int pixel_bytes) {
    uint64_t lo, hi;
    memcpy(&lo, end - 16, 8);
    memcpy(&hi, end - 8, 8);
    Words w = {reverse_pixels(hi, pixel_bytes), reverse_pixels(lo, pixel_bytes)};
    return w;
}
#endif

// One line of an up-down blit: dp[i] = sp[n - 1 - i], optionally keeping
// the destination where the source holds the key. Sixteen bytes at a time,
// the rest pixel by pixel.
template <typename T>
void reverse_tail(T* dp, const T* sp, int n, int i, bool transparent, T key) {
    for (; i < n; i++) {
        T v = sp[n - 1 - i];
        if (!transparent || v != key) dp[i] = v;
    }
}

template <typename T>
void reverse_span(T* dp, const T* sp, int n, bool transparent, T key) {
    typedef typename Vec16<T>::Vec Vec;
    const int lanes = Vec16<T>::lanes;
    const Vec keys = Vec16<T>::splat(key);
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        Vec v = (Vec)load_reversed((const unsigned char*)(sp + n - i), (int)sizeof(T));
        if (transparent) {
            Vec dv;
            memcpy(&dv, dp + i, 16);
            Vec keep = (Vec)(v == keys);
            v = (dv & keep) | (v & ~keep);
        }
        memcpy(dp + i, &v, 16);
    }
    reverse_tail(dp, sp, n, i, transparent, key);
}

#if defined(__x86_64__) || defined(__i386__)
// The same line with one byte shuffle per sixteen bytes, on processors that
// have it (chosen at run time: the build assumes only SSE2).
template <typename T>
__attribute__((target("ssse3"))) inline __m128i turned_ssse3(const T* sp, int n, int i,
                                                             __m128i order) {
    const int lanes = (int)(16 / sizeof(T));
    return _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(sp + n - i - lanes)), order);
}

template <typename T>
__attribute__((target("ssse3"))) inline __m128i keyed_ssse3(__m128i v, const T* dp, __m128i keys) {
    __m128i dv = _mm_loadu_si128((const __m128i*)dp);
    __m128i keep = sizeof(T) == 1 ? _mm_cmpeq_epi8(v, keys) : _mm_cmpeq_epi16(v, keys);
    return _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, v));
}

// The same line with one byte shuffle per sixteen bytes, on processors that
// have it (chosen at run time: the build assumes only SSE2). Two vectors a
// round keep more loads in flight.
template <typename T>
__attribute__((target("ssse3"))) void reverse_span_ssse3(T* dp, const T* sp, int n,
                                                           bool transparent, T key) {
    const __m128i order = sizeof(T) == 1
                              ? _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
                              : _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    const __m128i keys = sizeof(T) == 1 ? _mm_set1_epi8((char)key) : _mm_set1_epi16((short)key);
    const int lanes = (int)(16 / sizeof(T));
    int i = 0;
    for (; i + 2 * lanes <= n; i += 2 * lanes) {
        __m128i a = turned_ssse3(sp, n, i, order);
        __m128i b = turned_ssse3(sp, n, i + lanes, order);
        if (transparent) {
            a = keyed_ssse3(a, dp + i, keys);
            b = keyed_ssse3(b, dp + i + lanes, keys);
        }
        _mm_storeu_si128((__m128i*)(dp + i), a);
        _mm_storeu_si128((__m128i*)(dp + i + lanes), b);
    }
    for (; i + lanes <= n; i += lanes) {
        __m128i a = turned_ssse3(sp, n, i, order);
        if (transparent) a = keyed_ssse3(a, dp + i, keys);
        _mm_storeu_si128((__m128i*)(dp + i), a);
    }
    reverse_tail(dp, sp, n, i, transparent, key);
}

// One line, sixty-four bytes a round, on processors with AVX2: the source
// as it is (`Turned` false) or turned end for end (true: the shuffle turns
// each half of a vector, the permute swaps the halves), keeping the
// destination where the source holds the key when `transparent`. The
// stores start at a 32-byte boundary (a line of 240 bytes starts halfway
// on every other line, where each store would straddle two cache lines): a
// 16-byte step and single pixels lead up to it, and the same finish the
// line. All of it stays in this function, as a call into the SSE versions
// would mix the two encodings.
template <typename T, bool Turned>
__attribute__((target("avx2"))) void span_avx2(T* dp, const T* sp, int n, bool transparent, T key) {
    const __m256i order =
        sizeof(T) == 1 ? _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14,
                                          13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
                       : _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15,
                                          12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    const __m256i keys = sizeof(T) == 1 ? _mm256_set1_epi8((char)key) : _mm256_set1_epi16((short)key);
    const int lanes = (int)(32 / sizeof(T));
    auto pixels = [&](int from, int to) {
        for (int k = from; k < to; k++) {
            const T v = Turned ? sp[n - 1 - k] : sp[k];
            if (!transparent || v != key) dp[k] = v;
        }
    };
    auto half = [&](int at) __attribute__((target("avx2"))) {
        __m128i v = _mm_loadu_si128((const __m128i*)(Turned ? sp + n - at - lanes / 2 : sp + at));
        if (Turned) v = _mm_shuffle_epi8(v, _mm256_castsi256_si128(order));
        if (transparent) {
            const __m128i dv = _mm_loadu_si128((const __m128i*)(dp + at));
            const __m128i k = _mm256_castsi256_si128(keys);
            v = _mm_blendv_epi8(v, dv, sizeof(T) == 1 ? _mm_cmpeq_epi8(v, k) : _mm_cmpeq_epi16(v, k));
        }
        _mm_storeu_si128((__m128i*)(dp + at), v);
    };
    auto whole = [&](int at) __attribute__((target("avx2"))) {
        __m256i v = _mm256_loadu_si256((const __m256i*)(Turned ? sp + n - at - lanes : sp + at));
        if (Turned) v = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, order), 0x4E);
        if (!transparent) return v;
        const __m256i dv = _mm256_load_si256((const __m256i*)(dp + at));
        const __m256i keep = sizeof(T) == 1 ? _mm256_cmpeq_epi8(v, keys) : _mm256_cmpeq_epi16(v, keys);
        return _mm256_blendv_epi8(v, dv, keep);
    };
    int i = (int)(((32 - ((uintptr_t)dp & 31)) & 31) / sizeof(T));  // pixels before the boundary
    if (i > n) i = n;
    const int lead = i >= lanes / 2 ? i - lanes / 2 : i;
    pixels(0, lead);
    if (lead < i) half(lead);
    for (; i + 2 * lanes <= n; i += 2 * lanes) {
        const __m256i a = whole(i), b = whole(i + lanes);
        _mm256_store_si256((__m256i*)(dp + i), a);
        _mm256_store_si256((__m256i*)(dp + i + lanes), b);
    }
    if (i + lanes <= n) {
        _mm256_store_si256((__m256i*)(dp + i), whole(i));
        i += lanes;
    }
    if (i + lanes / 2 <= n) {
        half(i);
        i += lanes / 2;
    }
    pixels(i, n);
}

bool have_ssse3() {
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes && s_vector_limit >= 1;
}

bool have_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes && s_vector_limit >= 2;
}
#endif

// trans_span in the shape of the wider line functions.
template <typename T>
void keyed_span(T* dp, const T* sp, int n, bool, T key) {
    trans_span<T>(dp, sp, n, key);
}

// A line function: n pixels from sp to dp, keeping the destination where
// the source holds the key when transparent.
template <typename T>
using SpanFn = void (*)(T*, const T*, int, bool, T);

// Every line of a blit through `span`; with `reverse_lines` the source
// lines are taken bottom up.
template <typename T>
void each_line(const _YXDRAWINFO* d, SpanFn<T> span, bool reverse_lines, bool transparent) {
    yxhost_irq_point();
    if (d->width <= 0 || d->height <= 0) return;
    Lines<T> l = lines_of<T>(d);
    for (int j = 0; j < d->height; j++) {
        int sj = reverse_lines ? d->height - 1 - j : j;
        span(l.dest + (long)j * l.dpitch, l.src + (long)sj * l.spitch, d->width, transparent, (T)d->color);
    }
}

#if defined(__arm__)
// The ARM kernels in the shape of the line functions.
// Turned (and keyed when transparent), every line of a blit in one call of
// the kernel, whose own line loop costs far less than a call per line.
void arm_turned_lines(const Lines<uint8_t>& l, int n, int height, bool transparent, uint8_t key) {
    if (transparent) yxarm_reverse_keyed8_lines(l.dest, l.src, n, key, height, l.dpitch, l.spitch);
    else yxarm_reverse8_lines(l.dest, l.src, n, height, l.dpitch, l.spitch);
}
void arm_turned_lines(const Lines<uint16_t>& l, int n, int height, bool transparent, uint16_t key) {
    if (transparent) yxarm_reverse_keyed16_lines(l.dest, l.src, n, key, height, l.dpitch, l.spitch);
    else yxarm_reverse16_lines(l.dest, l.src, n, height, l.dpitch, l.spitch);
}
#endif

template <typename T>
void trans_lines(const _YXDRAWINFO* d, bool reverse_lines) {
    SpanFn<T> span = keyed_span<T>;
#if defined(__x86_64__) || defined(__i386__)
    if (have_avx2()) span = span_avx2<T, false>;
#elif defined(__arm__)
    if (s_vector_limit >= 1) {
        yxhost_irq_point();
        if (d->width <= 0 || d->height <= 0) return;
        const int n = d->width;
        const T key = (T)d->color;
        const Lines<T> l = lines_of<T>(d);
        if constexpr (sizeof(T) == 1) {
            yxarm_keyed8_rect(l.dest, first_source_line(l, d->height, reverse_lines), (size_t)n, d->height,
                              l.dpitch, source_step(l, reverse_lines), key);
            return;
        } else if ((((uintptr_t)l.dest | (uintptr_t)l.src) & 1) == 0) {
            yxarm_keyed16_lines(l.dest, (const T*)first_source_line(l, d->height, reverse_lines), n, key, d->height,
                                l.dpitch, reverse_lines ? -l.spitch : l.spitch);
            return;
        }
    }
#endif
    each_line<T>(d, span, reverse_lines, true);
}

template <typename T>
void updown_lines(const _YXDRAWINFO* d, bool transparent) {
    SpanFn<T> span = reverse_span<T>;
#if defined(__x86_64__) || defined(__i386__)
    if (have_avx2()) span = span_avx2<T, true>;
    else if (have_ssse3()) span = reverse_span_ssse3<T>;
#elif defined(__arm__)
    if (s_vector_limit >= 1) {
        yxhost_irq_point();
        if (d->width <= 0 || d->height <= 0) return;
        const Lines<T> l = lines_of<T>(d);
        // 16-bit pixels at odd addresses (no whole halfwords) take the portable loop.
        if (sizeof(T) == 1 || (((uintptr_t)l.dest | (uintptr_t)l.src) & 1) == 0) {
            arm_turned_lines(l, d->width, d->height, transparent, (T)d->color);
            return;
        }
    }
#endif
    each_line<T>(d, span, false, transparent);
}

// A run of n pixels of colour c: memset when every byte of the pixel is the
// same (8-bit, and 16-bit black or white); else a first block sixteen bytes
// at a time, then copies of it, whose source stays in the first-level cache.
template <typename T>
void fill_run(T* dp, long n, T c) {
#if defined(__arm__)
    if (s_vector_limit >= 1) {
        const uint32_t pattern = sizeof(T) == 1 ? (uint8_t)c * 0x01010101u : (uint16_t)c * 0x00010001u;
        yxarm_fill(dp, pattern, (size_t)n * sizeof(T));
        return;
    }
#endif
    if (sizeof(T) == 1 || (unsigned char)c == (unsigned char)(c >> 8)) {
        memset(dp, (unsigned char)c, (size_t)n * sizeof(T));
        return;
    }
    const long block = n < 2048 ? n : 2048;
    typedef typename Vec16<T>::Vec Vec;
    const Vec v = Vec16<T>::splat(c);
    long i = 0;
    for (; i + Vec16<T>::lanes <= block; i += Vec16<T>::lanes) memcpy(dp + i, &v, 16);
    for (; i < block; i++) dp[i] = c;
    for (long done = block; done < n; done += block)
        memcpy(dp + done, dp, (size_t)(n - done < block ? n - done : block) * sizeof(T));
}

// Fills line after line; lines that meet without a gap (the whole width of
// the surface) are one run.
template <typename T>
void fill_lines(const _YXDRAWINFO* d) {
    yxhost_irq_point();
    if (d->width <= 0 || d->height <= 0) return;
    int dpitch = round4(d->tgpitch) / (int)sizeof(T);
    T* dest = (T*)d->dest_addr + (long)d->dy * dpitch + d->dx;
    T c = (T)d->color;
    if (d->width == dpitch) {
        fill_run(dest, (long)d->width * d->height, c);
        return;
    }
    for (int j = 0; j < d->height; j++) fill_run(dest + (long)j * dpitch, d->width, c);
}

// One line of a glyph at most 25 pixels wide: its bits gathered into a
// word (only the bytes that hold them read), then one step per pixel up
// to the last set bit.
template <typename T>
void glyph_bits(T* dp, const unsigned char* col, int sx, int width, T fg) {
    const unsigned char* b = col + (sx >> 3);
    const int shift = sx & 7;
    const int bytes = (shift + width + 7) >> 3;
    uint32_t bits = 0;
    for (int k = 0; k < bytes; k++) bits |= (uint32_t)b[k] << (8 * k);
    bits = (bits >> shift) & ((1u << width) - 1);
    for (; bits; bits >>= 1, dp++)
        if (bits & 1) *dp = fg;
}

template <typename T>
void glyph_out(_BGFONT* g) {
    yxhost_irq_point();
    if (s_glyph_trace) s_glyph_trace(g, s_glyph_trace_ctx);
    if (g->width <= 0 || g->height <= 0) return;
    long col_bytes = ((long)g->srcpitch + 7) / 8;
    int dpitch = round4(g->tgpitch) / (int)sizeof(T);
    T fg = (T)g->foregnd;
    for (int j = 0; j < g->height; j++) {
        const unsigned char* col = g->sour + (long)(g->sy + j) * col_bytes;
        T* dp = (T*)g->dest + (long)(g->dy + j) * dpitch + g->dx;
        if (s_vector_limit >= 1 && g->width <= 25 && g->sx >= 0) {
            glyph_bits(dp, col, g->sx, g->width, fg);
            continue;
        }
        for (int i = 0; i < g->width; i++) {
            int bit = g->sx + i;
            if ((col[bit >> 3] >> (bit & 7)) & 1) dp[i] = fg;
        }
    }
}

// ---- Ellipse ----------------------------------------------------------------

struct Plotter {
    YXDRAWSURFACE* s;
    int color;
    int line;  // bytes
    void put(long long x, long long y) const {
        if (x < 0 || y < 0 || x >= s->buf_w || y >= s->buf_h) return;
        unsigned char* l = s->ptbuffer + (long)x * line;
        long pos = s->buf_h - 1 - (long)y;
        if (s->bpp == 16) ((unsigned short*)l)[pos] = (unsigned short)color;
        else l[pos] = (unsigned char)color;
    }
    void put4(long long cx, long long cy, long long x, long long y) const {
        put(cx + x, cy + y);
        put(cx - x, cy + y);
        put(cx + x, cy - y);
        put(cx - x, cy - y);
    }
};

// Half axes above this draw nothing: the midpoint terms would overflow
// 64 bits, and no surface is that large.
const long long kMaxHalfAxis = 16383;

void midpoint_ellipse(const Plotter& p, long long cx, long long cy, long long a, long long b) {
    if (a == 0 || b == 0) {
        for (long long y = -b; y <= b; y++) p.put(cx, cy + y);
        for (long long x = -a; x <= a; x++) p.put(cx + x, cy);
        return;
    }
    long long a2 = a * a, b2 = b * b;
    long long x = 0, y = b;
    long long d1 = 4 * b2 - 4 * a2 * b + a2;
    while (b2 * x < a2 * y) {
        p.put4(cx, cy, x, y);
        if (d1 < 0) {
            d1 += 4 * b2 * (2 * x + 3);
        } else {
            d1 += 4 * b2 * (2 * x + 3) + 4 * a2 * (2 - 2 * y);
            y--;
        }
        x++;
    }
    long long d2 = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
    while (y >= 0) {
        p.put4(cx, cy, x, y);
        if (d2 > 0) {
            d2 += 4 * a2 * (3 - 2 * y);
        } else {
            d2 += 4 * b2 * (2 * x + 2) + 4 * a2 * (3 - 2 * y);
            x++;
        }
        y--;
    }
}

}  // namespace

extern "C" {

void _YxClipCheck(_YXCLIP* clip) { clip_check(clip, 1); }
void _YxClipCheck16(_YXCLIP* clip) { clip_check(clip, 2); }

void BgMakerBitBlt(_YXDRAWINFO* info) { copy_lines<unsigned char>(info, false); }
void BgMakerLRBlt(_YXDRAWINFO* info) { copy_lines<unsigned char>(info, true); }
void BgMakerUDBlt(_YXDRAWINFO* info) { updown_lines<unsigned char>(info, false); }
void BgMakerTransBlt(_YXDRAWINFO* info) { trans_lines<unsigned char>(info, false); }
void BgMakerTransLRBlt(_YXDRAWINFO* info) { trans_lines<unsigned char>(info, true); }
void BgMakerTransUDBlt(_YXDRAWINFO* info) { updown_lines<unsigned char>(info, true); }
void BgMakerFillColor(_YXDRAWINFO* info) { fill_lines<unsigned char>(info); }

void BgMakerBitBlt16(_YXDRAWINFO* info) { copy_lines<unsigned short>(info, false); }
void BgMakerLRBlt16(_YXDRAWINFO* info) { copy_lines<unsigned short>(info, true); }
void BgMakerUDBlt16(_YXDRAWINFO* info) { updown_lines<unsigned short>(info, false); }
void BgMakerTransBlt16(_YXDRAWINFO* info) { trans_lines<unsigned short>(info, false); }
void BgMakerTransLRBlt16(_YXDRAWINFO* info) { trans_lines<unsigned short>(info, true); }
void BgMakerTransUDBlt16(_YXDRAWINFO* info) { updown_lines<unsigned short>(info, true); }
void BgMakerFillColor16(_YXDRAWINFO* info) { fill_lines<unsigned short>(info); }

void BgMakerEllipse(YXDRAWSURFACE* ptyxds, int cx, int cy, int a, int b, int color) {
    yxhost_irq_point();
    if (!ptyxds || !ptyxds->ptbuffer) return;
    long long ha = a < 0 ? -(long long)a : a;
    long long hb = b < 0 ? -(long long)b : b;
    if (ha > kMaxHalfAxis || hb > kMaxHalfAxis) return;
    // Nothing to do when the bounding box misses the surface.
    if ((long long)cx + ha < 0 || (long long)cy + hb < 0 || (long long)cx - ha >= ptyxds->buf_w ||
        (long long)cy - hb >= ptyxds->buf_h)
        return;
    Plotter p{ptyxds, color, round4(ptyxds->buf_h * (ptyxds->bpp == 16 ? 2 : 1))};
    midpoint_ellipse(p, cx, cy, ha, hb);
}

void YxFontOut(_BGFONT* glyph) { glyph_out<unsigned char>(glyph); }
void YxFontOut16(_BGFONT* glyph) { glyph_out<unsigned short>(glyph); }

int yxhost_gfx_limit_vectors(int level) {
    const int before = s_vector_limit;
    s_vector_limit = level;
    return before;
}

void yxhost_gfx_set_glyph_trace(void (*fn)(const _BGFONT*, void*), void* ctx) {
    s_glyph_trace = fn;
    s_glyph_trace_ctx = ctx;
}

}  // extern "C"
