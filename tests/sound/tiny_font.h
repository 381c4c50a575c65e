// A playing-form sound font built in memory for the device-side music tests
// and fuzz targets (no PC tools there): one preset whose every key of
// 24..119 plays one sample, a sine of SAMPLES samples at PERIOD samples a
// period (root key 69), sustained until released.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

// Bytes the font takes for a sample of SAMPLES samples.
inline uint32_t tiny_font_size(uint32_t samples) { return 32 + 4 + 2 * samples + 8 + 4 + 32 + 96 * 40; }

// Writes the font into OUT (tiny_font_size bytes, even address).
inline void tiny_font(unsigned char* out, uint32_t samples, double period) {
    unsigned char* p = out;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) *p++ = (unsigned char)(v >> (8 * i)); };
    auto u16 = [&](uint32_t v) { *p++ = (unsigned char)v; *p++ = (unsigned char)(v >> 8); };
    const uint32_t smpl = 4 + 2 * samples, keys = 96;
    memcpy(p, "yxmf", 4), p += 4;
    u32(16), u32(22050), u32(1), u32(1), u32(32 + smpl);
    memcpy(p, "smpl", 4), p += 4;
    u32(smpl), u32(2 * samples);
    for (uint32_t i = 0; i < samples; ++i) u16((uint32_t)(int)lround(30000 * sin(6.283185307179586 * i / period)));
    memcpy(p, "def ", 4), p += 4;
    u32(4 + 32 + keys * 40);
    u32(32 + smpl + 8 + 4);
    for (int i = 0; i < 16; ++i) *p++ = 0;
    u32(1), u32(32), u32(1);
    u16(0), u16(keys);
    for (uint32_t k = 24; k < 24 + keys; ++k) {
        // delay 0, attack 22 (1 ms), hold 0, decay 0, release 441 (20 ms)
        u16(k), u16(0), u32((uint32_t)lround(65536 * pow(2.0, ((int)k - 69) / 12.0)));
        u32(0), u32(22), u32(65536 / 23), u32(0), u32(0), u32(0), u32(441), u32(65536 / 442);
    }
}
