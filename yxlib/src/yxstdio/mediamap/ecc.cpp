/* SmartMedia ECC: a Hamming code of 22 parity bits over each 256-byte half
 * of a sector, stored inverted in three bytes, that repairs one flipped data
 * bit and detects two.
 *
 * Line parity LP(2k+1) is the parity of every byte whose index has bit k
 * set, LP(2k) of every byte whose index has it clear; the column parities
 * CP0..CP5 cover bit groups of the XOR of all bytes. The encoder works on
 * 64-bit words, two at a time: the parities of index bits 3..7 come from
 * folding the 32 words pairwise, those of index bits 0..2 from byte masks
 * of the last word.
 */
#include <stdint.h>

#include "yxstdio/media_internal.h"

/* Unrolling hints for the fold loops; an unoptimised build ignores them
   (and GCC would warn that it does). */
#if defined(__OPTIMIZE__)
#define YX_PRAGMA(x) _Pragma(#x)
#define YX_UNROLL(n) YX_PRAGMA(GCC unroll n)
#else
#define YX_UNROLL(n)
#endif

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the word-wise ECC encoder assumes little-endian byte order"
#endif

YX_BEGIN_C

typedef unsigned long long u64;

/* Parity of the bits of a byte, and the column parities CP5..CP0 of a
   byte, as tables built at compile time. */
struct sm_EccTables {
    ubyte parity[256];
    ubyte column[256];
    ubyte in_word[256]; /* LP1, LP3, LP5 (index bits 0..2) from byte parities */
};

static constexpr udword sm_parity8(udword v) {
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return v & 1;
}

static constexpr sm_EccTables sm_makeTables() {
    sm_EccTables t{};
    for (udword v = 0; v < 256; v++) {
        t.parity[v] = (ubyte)sm_parity8(v);
        t.column[v] = (ubyte)(sm_parity8(v & 0x55) | sm_parity8(v & 0xAA) << 1 | sm_parity8(v & 0x33) << 2 |
                              sm_parity8(v & 0xCC) << 3 | sm_parity8(v & 0x0F) << 4 | sm_parity8(v & 0xF0) << 5);
        /* v holds the parity of byte j of a word in bit j. */
        t.in_word[v] = (ubyte)(sm_parity8(v & 0xAA) | sm_parity8(v & 0xCC) << 1 | sm_parity8(v & 0xF0) << 2);
    }
    return t;
}

static constexpr sm_EccTables s_ecc = sm_makeTables();

static inline udword sm_fold8(u64 v) {
    v ^= v >> 32;
    v ^= v >> 16;
    v ^= v >> 8;
    return (udword)v & 0xFF;
}

/* Bit j of the result: the parity of byte j of v. */
static inline udword sm_byteParities(u64 v) {
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    v &= 0x0101010101010101ull;
    return (udword)((v * 0x0102040810204080ull) >> 56) & 0xFF;
}

/* Spreads the 8 bits of v to the odd (odd = 1) or even bit positions. */
static inline udword sm_spread(udword v) {
    v = (v | v << 4) & 0x0F0F;
    v = (v | v << 2) & 0x3333;
    v = (v | v << 1) & 0x5555;
    return v;
}

/* Two words side by side: the compiler's vector type, one register where
   the processor has 16-byte vectors, two words elsewhere. */
typedef u64 sm_Pair __attribute__((vector_size(16)));

/* The three code bytes of a half, byte 0 in bits 0..7. */
__attribute__((always_inline)) static inline udword sm_codeOf(const ubyte* p_buf) {
    /* Pair i holds words 2i and 2i+1, so a pair's index bits are bits 1..4
       of the word index and its lanes are bit 0. */
    sm_Pair w[16];
YX_UNROLL(16)
    for (int i = 0; i < 16; i++) __builtin_memcpy(&w[i], p_buf + 16 * i, sizeof w[i]);

    /* Fold pairs of pairs: odd_pairs[m] collects the pairs whose index has
       bit m set. */
    sm_Pair odd_pairs[4];
YX_UNROLL(4)
    for (int m = 0, n = 16; m < 4; m++, n /= 2) {
        sm_Pair acc = {0, 0};
YX_UNROLL(8)
        for (int i = 0; i < n / 2; i++) {
            acc ^= w[2 * i + 1];
            w[i] = w[2 * i] ^ w[2 * i + 1];
        }
        odd_pairs[m] = acc;
    }
    /* odd[m] collects the words whose word index has bit m set. */
    u64 odd[5];
    odd[0] = w[0][1];
YX_UNROLL(4)
    for (int m = 0; m < 4; m++) odd[m + 1] = odd_pairs[m][0] ^ odd_pairs[m][1];
    const u64 total = w[0][0] ^ w[0][1];
    const udword byte_par = sm_byteParities(total);

    /* lp_odd bit k = LP(2k+1); lp_even bit k = LP(2k). */
    udword lp_odd = s_ecc.in_word[byte_par];
YX_UNROLL(5)
    for (int m = 0; m < 5; m++) lp_odd |= (udword)s_ecc.parity[sm_fold8(odd[m])] << (m + 3);
    const udword lp_even = s_ecc.parity[byte_par] ? (~lp_odd & 0xFF) : lp_odd;
    const udword lp = sm_spread(lp_even) | sm_spread(lp_odd) << 1; /* LP15..LP0 */
    const udword cp = s_ecc.column[sm_fold8(total)];                  /* CP5..CP0 */

    return ~(lp | (cp << 2) << 16) & 0xFFFFFF;
}

/* A processor without unaligned loads (the console's) reads the half's
   bytes through calls to memcpy unless it knows them aligned: the buffers
   of the storage stack are, and take the word loads. */
static udword sm_code(const ubyte* p_buf) {
    if (((uintptr_t)p_buf & 3) == 0) return sm_codeOf((const ubyte*)__builtin_assume_aligned(p_buf, 4));
    return sm_codeOf(p_buf);
}

ERR_CODE sm_ECCEncode(const ubyte* p_buf, ubyte* p_ecc) {
    const udword code = sm_code(p_buf);
    p_ecc[0] = (ubyte)code;
    p_ecc[1] = (ubyte)(code >> 8);
    p_ecc[2] = (ubyte)(code >> 16);
    return SM_OK;
}

static udword sm_bitCount(udword v) {
    return (udword)__builtin_popcount(v);
}

/* The 22 parity bits of a code as LP0..LP15 then CP0..CP5 in bits 0..21. */
static udword sm_codeBits(const ubyte* ecc) {
    return (udword)ecc[0] | (udword)ecc[1] << 8 | (udword)(ecc[2] >> 2) << 16;
}

ERR_CODE sm_ECCCorrect(const ubyte* p_data, const ubyte* ecc1, const ubyte* ecc2, udword* p_offset,
                       ubyte* p_corrected) {
    const udword diff = sm_codeBits(ecc1) ^ sm_codeBits(ecc2);
    const udword count = sm_bitCount(diff);
    if (count <= 1) return SM_OK;
    /* One flipped data bit flips exactly one parity of every pair
       (LP2k, LP2k+1) and (CP2k, CP2k+1): eleven bits, one per pair. A
       difference of eleven bits in any other pattern is a multi-bit error,
       and "repairing" it would flip a good bit. */
    if (count != 11 || ((diff ^ (diff >> 1)) & 0x155555) != 0x155555) return ERR_ECC;

    udword offset = 0;
    for (int k = 0; k < 8; k++) offset |= ((diff >> (2 * k + 1)) & 1) << k;
    udword bit = 0;
    for (int k = 0; k < 3; k++) bit |= ((diff >> (16 + 2 * k + 1)) & 1) << k;
    *p_offset = offset;
    *p_corrected = (ubyte)(p_data[offset] ^ (1u << bit));
    return ERR_ECC_CORRECTABLE;
}

ERR_CODE sm_ECCDecode(ubyte* p_buf, const ubyte* p_ecc) {
    const udword code = sm_code(p_buf);
    if (code == ((udword)p_ecc[0] | (udword)p_ecc[1] << 8 | (udword)p_ecc[2] << 16)) return SM_OK;
    const ubyte computed[ECC_SIZE] = {(ubyte)code, (ubyte)(code >> 8), (ubyte)(code >> 16)};

    udword offset = 0;
    ubyte corrected = 0;
    const ERR_CODE result = sm_ECCCorrect(p_buf, p_ecc, computed, &offset, &corrected);
    if (result == ERR_ECC_CORRECTABLE) {
        p_buf[offset] = corrected;
        return SM_OK;
    }
    return result == ERR_ECC ? ERR_ECC : SM_OK;
}

YX_END_C
