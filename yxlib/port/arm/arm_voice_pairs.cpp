// The synthesizer's voice kernels on the console's processor (see
// yxfw_sound.h). The sums of a pass move with one load-multiple and one
// store-multiple: the compiler keeps them in separate loads and stores,
// four of each a pass for a stereo voice, which made a panned voice a
// quarter dearer than a centred one. The arithmetic is the portable
// loop's (port/common/fw_voice_pairs.cpp), instruction for instruction, and
// so are the samples.
#include "yxfw_sound.h"

// One sample fetch: X = p[f >> 16], then f += step.
#define YX_PAIR_FETCH(x)                 \
    "mov " x ", %[f], lsr #16\n\t"       \
    "add " x ", %[p], " x ", lsl #1\n\t" \
    "ldrsh " x ", [" x "]\n\t"           \
    "add %[f], %[f], %[step]\n\t"

extern "C" uint32_t _YxVoicePairsMono(const short* p, uint32_t f, uint32_t step, int* a, int* end,
                                      int g) {
    register int s0 asm("r4");
    register int s1 asm("r5");
    int x, y;
    asm volatile("1:\n\t" YX_PAIR_FETCH("%[x]") YX_PAIR_FETCH("%[y]")
                 "ldmia %[a], {%[s0], %[s1]}\n\t"
                 "mla %[s0], %[x], %[g], %[s0]\n\t"
                 "mla %[s1], %[y], %[g], %[s1]\n\t"
                 "stmia %[a]!, {%[s0], %[s1]}\n\t"
                 "cmp %[a], %[end]\n\t"
                 "blo 1b\n\t"
                 : [f] "+r"(f), [a] "+r"(a), [x] "=&r"(x), [y] "=&r"(y), [s0] "=&r"(s0), [s1] "=&r"(s1)
                 : [p] "r"(p), [step] "r"(step), [end] "r"(end), [g] "r"(g)
                 : "cc", "memory");
    return f;
}

extern "C" uint32_t _YxVoicePairsStereo(const short* p, uint32_t f, uint32_t step, int* a, int* end,
                                        int gl, int gr) {
    register int l0 asm("r4");
    register int r0 asm("r5");
    register int l1 asm("r6");
    register int r1 asm("r7");
    int x, y;
    asm volatile("1:\n\t" YX_PAIR_FETCH("%[x]") YX_PAIR_FETCH("%[y]")
                 "ldmia %[a], {%[l0], %[r0], %[l1], %[r1]}\n\t"
                 "mla %[l0], %[x], %[gl], %[l0]\n\t"
                 "mla %[r0], %[x], %[gr], %[r0]\n\t"
                 "mla %[l1], %[y], %[gl], %[l1]\n\t"
                 "mla %[r1], %[y], %[gr], %[r1]\n\t"
                 "stmia %[a]!, {%[l0], %[r0], %[l1], %[r1]}\n\t"
                 "cmp %[a], %[end]\n\t"
                 "blo 1b\n\t"
                 : [f] "+r"(f), [a] "+r"(a), [x] "=&r"(x), [y] "=&r"(y), [l0] "=&r"(l0), [r0] "=&r"(r0),
                   [l1] "=&r"(l1), [r1] "=&r"(r1)
                 : [p] "r"(p), [step] "r"(step), [end] "r"(end), [gl] "r"(gl), [gr] "r"(gr)
                 : "cc", "memory");
    return f;
}
