/* The synthesizer's voice kernels in plain portable code (see
   yxfw_sound.h): one load, one multiply-add per output channel and one add
   per frame, two frames a pass. */
#include "yxfw_sound.h"

YX_BEGIN_C

uint32_t _YxVoicePairsMono(const short* p, uint32_t f, uint32_t step, int* a, int* end, int g) {
    for (; a < end; a += 2) {
        a[0] += p[f >> 16] * g;
        f += step;
        a[1] += p[f >> 16] * g;
        f += step;
    }
    return f;
}

uint32_t _YxVoicePairsStereo(const short* p, uint32_t f, uint32_t step, int* a, int* end, int gl,
                             int gr) {
    for (; a < end; a += 4) {
        int x = p[f >> 16];
        f += step;
        int y = p[f >> 16];
        f += step;
        a[0] += x * gl;
        a[1] += x * gr;
        a[2] += y * gl;
        a[3] += y * gr;
    }
    return f;
}

YX_END_C
