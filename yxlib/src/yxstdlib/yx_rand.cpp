/* 16-bit pseudo-random numbers: the R250 generalized feedback shift
   register (taps 250 and 103), seeded by a small linear congruential
   generator. */
#include "yxstdlib.h"

namespace {

const int kWords = 250;
const int kTap = 103;

unsigned _r250_buffer[kWords];
int _r250_index;
unsigned _quil_internal_seed;

unsigned step() {
    int j = _r250_index >= kWords - kTap ? _r250_index - (kWords - kTap) : _r250_index + kTap;
    unsigned v = _r250_buffer[_r250_index] ^ _r250_buffer[j];
    _r250_buffer[_r250_index] = v;
    _r250_index = _r250_index == kWords - 1 ? 0 : _r250_index + 1;
    return v;
}

}  // namespace

extern "C" void _quil_internal_srand(unsigned newseed) { _quil_internal_seed = newseed; }

extern "C" unsigned _quil_internal_rand(void) {
    _quil_internal_seed = _quil_internal_seed * 22695477u + 1u;
    return (_quil_internal_seed >> 16) & 0x7FFF;
}

void YxSrand(int seed) {
    _quil_internal_srand((unsigned)seed);
    _r250_index = 0;
    for (int i = 0; i < kWords; ++i) _r250_buffer[i] = _quil_internal_rand();
    for (int i = 0; i < kWords; ++i)
        if (_quil_internal_rand() > 16384) _r250_buffer[i] |= 0x8000;
    for (int j = 0; j < 16; ++j) {
        int k = 11 * j + 3;
        _r250_buffer[k] &= 0xFFFFu >> j;
        _r250_buffer[k] |= 0x8000u >> j;
    }
}

unsigned YxRand(void) { return step(); }

unsigned YxRandN(unsigned n) {
    /* n = 0 has no range and n above 65535 leaves no accepted value: the
       first answers 0, the second draws from the full 16-bit range. */
    if (n == 0) return 0;
    if (n > 0xFFFF) return YxRand();
    unsigned limit = (0xFFFFu / n) * n;
    unsigned v;
    do {
        YxRand();
        v = step();
    } while (v >= limit);
    return v % n;
}
