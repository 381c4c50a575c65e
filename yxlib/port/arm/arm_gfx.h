// Line kernels of the blitters and fills on the console's processor
// (ARMv4T, no vector unit): eight-register LDM/STM blocks and word-wide
// tests, each source word read whole where the pixels of source and
// destination share their alignment, put together from two aligned words
// where they do not. The portable loops of the shared
// blitters (port/common/fw_gfx.cpp) stay the reference; each kernel gives
// byte for byte what they give.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The block loops of the copy and the fill, eight registers a pass: n a
// multiple of 16 (copy) or 32 (fill), both addresses word-aligned. Also the
// limits the cost table sets the kernels against.
void yxarm_copy_blocks(uint8_t* dst, const uint8_t* src, size_t n);
void yxarm_fill_blocks(uint8_t* dst, uint32_t word, size_t n);
// n bytes from src to dst. ARM assembly, arm_copy.S.
extern "C" void yxarm_copy(void* dst, const void* src, size_t n);
// n bytes from dst on, each byte at address a set to byte (a & 3) of the
// little-endian word `pattern` (a byte or a halfword repeated).
void yxarm_fill(void* dst, uint32_t pattern, size_t n);
// `lines` lines of n pixels in reverse order: line j from sp + j * spitch
// to dp + j * dpitch, dp[i] = sp[n - 1 - i]; the pitches in pixels (either
// sign), each a whole number of words (ARM assembly, arm_reverse.S).
extern "C" void yxarm_reverse8_lines(uint8_t* dp, const uint8_t* sp, int n, int lines, int dpitch, int spitch);
extern "C" void yxarm_reverse16_lines(uint16_t* dp, const uint16_t* sp, int n, int lines, int dpitch, int spitch);
// The same, the destination kept where the source is key (ARM assembly,
// arm_reverse_keyed.S).
extern "C" void yxarm_reverse_keyed8_lines(uint8_t* dp, const uint8_t* sp, int n, uint8_t key, int lines,
                                           int dpitch, int spitch);
// 16-bit keyed copies of `lines` lines of n pixels, straight and turned:
// line j from sp + j * spitch to dp + j * dpitch, the pitches in pixels
// (either sign), each a whole number of words (ARM assembly, arm_keyed16.S).
extern "C" void yxarm_keyed16_lines(uint16_t* dp, const uint16_t* sp, int n, uint16_t key, int lines,
                                    int dpitch, int spitch);
extern "C" void yxarm_reverse_keyed16_lines(uint16_t* dp, const uint16_t* sp, int n, uint16_t key, int lines,
                                            int dpitch, int spitch);
// Every line of a rectangle: `lines` lines of n bytes, line j from
// s + j * spitch to d + j * dpitch (pitches in bytes, whole words, either
// sign). ARM assembly, arm_rect.S.
void yxarm_copy_rect(uint8_t* d, const uint8_t* s, size_t n, int lines, long dpitch, long spitch);
void yxarm_keyed8_rect(uint8_t* d, const uint8_t* s, size_t n, int lines, long dpitch, long spitch,
                       uint8_t key);
