@ Keyed copy of word-aligned blocks on the console's processor: four words
@ of source and four of destination a pass, each destination byte replaced
@ by its source byte unless that is the key. No branch per pixel: each word
@ gets a byte mask of its key pixels and the two words are merged through
@ it, so the cost does not depend on where the key pixels are.
@
@ The key bytes of a source word s are the zero bytes of x = s ^ keys. With
@ H = 0x80808080, (x | H) - (H >> 7) has the high bit of a byte set exactly
@ when the low seven bits of x's byte are not all zero (no borrow crosses a
@ byte, as each byte is at least 0x80). Clearing those and x's own high bits
@ from H leaves 0x80 in each key byte. x's high bit is s's high bit turned
@ or not by the key's, so it is taken from s directly (bic for a key below
@ 0x80, and for one above) and x itself is never needed, only for its low
@ bits: one scratch register a word. 0x80 -> 0x7F (m - m >> 7, no borrow
@ between bytes) -> 0xFF (m | m << 1) makes the byte mask; then
@ out = s ^ ((s ^ d) & mask).

    .syntax unified
    .arm
    .text

@ One word: \s the source word (the result on return), \d the destination
@ word (clobbered); r3 the key in every byte, lr H, ip scratch.
.macro KEYED_WORD s, d, key_zero, key_high
    eor \d, \d, \s
  .if \key_zero
    orr ip, \s, lr
  .else
    eor ip, \s, r3
    orr ip, ip, lr
  .endif
    sub ip, ip, lr, lsr #7
    bic ip, lr, ip
  .if \key_high
    and ip, ip, \s
  .else
    bic ip, ip, \s
  .endif
    sub ip, ip, ip, lsr #7
    orr ip, ip, ip, lsl #1
    and \d, \d, ip
    eor \s, \s, \d
.endm

.macro KEYED_LOOP key_zero, key_high
1:  ldmia r1!, {r4-r7}
    ldmia r0, {r8-r11}
    KEYED_WORD r4, r8, \key_zero, \key_high
    KEYED_WORD r5, r9, \key_zero, \key_high
    KEYED_WORD r6, r10, \key_zero, \key_high
    KEYED_WORD r7, r11, \key_zero, \key_high
    stmia r0!, {r4-r7}
    subs r2, r2, #16
    bne 1b
    b 9f
.endm

@ void yxarm_keyed8_blocks(uint8_t* d, const uint8_t* s, size_t n, uint32_t keys)
@ n a multiple of 16 above 0, d and s word-aligned, keys the key in every byte.
    .global yxarm_keyed8_blocks
    .type yxarm_keyed8_blocks, %function
yxarm_keyed8_blocks:
    stmfd sp!, {r4-r11, lr}
    ldr lr, =0x80808080
    tst r3, #0x80
    bne 3f
    cmp r3, #0
    bne 2f
    KEYED_LOOP 1, 0
2:  KEYED_LOOP 0, 0
3:  KEYED_LOOP 0, 1
9:  ldmfd sp!, {r4-r11, lr}
    bx lr
    .size yxarm_keyed8_blocks, . - yxarm_keyed8_blocks
    .ltorg
