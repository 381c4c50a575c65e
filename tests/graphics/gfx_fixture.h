// Test helpers of the graphics suite: surfaces in the column layout with
// guard bytes around them, logical pixel access, and source images.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "yxgraphic.h"
#include "yxmem.h"

namespace gfxtest {

inline int line_bytes(int h, int bpp) { return (h * (bpp == 16 ? 2 : 1) + 3) & ~3; }

// A surface whose pixel block sits between guard zones, so a write outside
// the surface's memory shows.
struct GuardedSurface {
    static constexpr size_t kGuard = 64;
    static constexpr unsigned char kGuardByte = 0xA5;
    std::vector<unsigned char> mem;
    YXDRAWSURFACE s{};

    GuardedSurface(int w, int h, int bpp, unsigned char fill = 0) {
        size_t bytes = (size_t)line_bytes(h, bpp) * w;
        mem.assign(bytes + 2 * kGuard + 16, kGuardByte);
        uintptr_t base = (uintptr_t)(mem.data() + kGuard);
        base = (base + 15) & ~(uintptr_t)15;
        s.ptbuffer = (unsigned char*)base;
        s.bpp = bpp;
        s.buf_w = w;
        s.buf_h = h;
        std::memset(s.ptbuffer, fill, bytes);
    }
    size_t bytes() const { return (size_t)line_bytes(s.buf_h, s.bpp) * s.buf_w; }
    bool guards_intact() const {
        for (const unsigned char* p = mem.data(); p < s.ptbuffer; p++)
            if (*p != kGuardByte) return false;
        for (const unsigned char* p = s.ptbuffer + bytes(); p < mem.data() + mem.size(); p++)
            if (*p != kGuardByte) return false;
        return true;
    }
    std::vector<unsigned char> snapshot() const {
        return std::vector<unsigned char>(s.ptbuffer, s.ptbuffer + bytes());
    }
};

// Logical pixel access on a column-ordered buffer.
inline unsigned get_px(const unsigned char* buf, int h, int bpp, int x, int y) {
    const unsigned char* line = buf + (size_t)x * line_bytes(h, bpp);
    int pos = h - 1 - y;
    if (bpp == 16) {
        uint16_t v;
        std::memcpy(&v, line + 2 * pos, 2);
        return v;
    }
    return line[pos];
}
inline void set_px(unsigned char* buf, int h, int bpp, int x, int y, unsigned v) {
    unsigned char* line = buf + (size_t)x * line_bytes(h, bpp);
    int pos = h - 1 - y;
    if (bpp == 16) {
        uint16_t w = (uint16_t)v;
        std::memcpy(line + 2 * pos, &w, 2);
    } else {
        line[pos] = (unsigned char)v;
    }
}
inline unsigned get_px(const YXDRAWSURFACE& s, int x, int y) {
    return get_px(s.ptbuffer, s.buf_h, s.bpp, x, y);
}

// A w x h source image in the same layout; pixel (x, y) gets value(x, y).
struct Image {
    int w, h, bpp;
    std::vector<unsigned char> data;
    template <typename F>
    Image(int w_, int h_, int bpp_, F value) : w(w_), h(h_), bpp(bpp_) {
        data.assign((size_t)line_bytes(h, bpp) * w + 4, 0xEE);
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++) set_px(data.data(), h, bpp, x, y, value(x, y));
    }
    unsigned at(int x, int y) const { return get_px(data.data(), h, bpp, x, y); }
};

// Takes every block the heap still has, largest first; the caller frees them.
inline std::vector<void*> exhaust_heap() {
    std::vector<void*> blocks;
    for (unsigned size = 1u << 26; size; size >>= 1)
        while (void* b = yx_mem_func.malloc(size)) blocks.push_back(b);
    return blocks;
}

}  // namespace gfxtest
