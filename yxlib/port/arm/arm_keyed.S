@ Keyed copy on the console's processor: each destination byte replaced by
@ its source byte unless that is the key. Bytes up to the destination's
@ word boundary and the last ones go singly; the words between are merged
@ whole, without a branch per pixel: each source word gets a byte mask of
@ its key pixels and the destination word is merged with it through the
@ mask, so the cost does not depend on where the key pixels are. Where the
@ source shares the destination's alignment, four words a pass through
@ LDM/STM; where it does not, each source word is put together from two
@ aligned ones (never crossing a page, so reading their other bytes is
@ safe), two a pass.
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

@ Up to three keyed bytes from [r1] to [r0], both advanced; \count
@ (clobbered) says how many: a jump into the three byte steps.
.macro KEYED_BYTES count
    rsb \count, \count, #3
    add pc, pc, \count, lsl #4
    nop
  .rept 3
    ldrb r5, [r1], #1
    cmp r5, r3, lsr #24
    strbne r5, [r0]
    add r0, r0, #1
  .endr
.endm

@ r2 bytes (at least 4) at word-aligned r0 and r1; leaves r2 = the 0 to 3
@ bytes past the last whole word.
.macro ALIGNED_BODY key_zero, key_high
    subs r2, r2, #16
    blo 2f
1:  ldmia r1!, {r4-r7}
    ldmia r0, {r8-r11}
    KEYED_WORD r4, r8, \key_zero, \key_high
    KEYED_WORD r5, r9, \key_zero, \key_high
    KEYED_WORD r6, r10, \key_zero, \key_high
    KEYED_WORD r7, r11, \key_zero, \key_high
    stmia r0!, {r4-r7}
    subs r2, r2, #16
    bhs 1b
2:  add r2, r2, #16
3:  subs r2, r2, #4
    blo 4f
    ldr r4, [r1], #4
    ldr r8, [r0]
    KEYED_WORD r4, r8, \key_zero, \key_high
    str r4, [r0], #4
    b 3b
4:  add r2, r2, #4
.endm

@ r2 bytes (at least 4) at word-aligned r0; r1 the aligned word before the
@ source's next bytes, r4 that word, r9 and r10 the shifts (in bits) of the
@ lower and the upper aligned word. Leaves r1 at the next source byte and
@ r2 = the 0 to 3 bytes past the last whole destination word.
.macro SHIFTED_BODY key_zero, key_high
    subs r2, r2, #8
    blo 2f
1:  ldmia r1!, {r5, r6}
    ldmia r0, {r7, r8}
    mov ip, r5, lsr r9
    mov r4, r4, lsr r9
    orr r4, r4, r5, lsl r10
    orr r5, ip, r6, lsl r10
    KEYED_WORD r4, r7, \key_zero, \key_high
    KEYED_WORD r5, r8, \key_zero, \key_high
    stmia r0!, {r4, r5}
    mov r4, r6
    subs r2, r2, #8
    bhs 1b
2:  tst r2, #4
    beq 3f
    ldr r5, [r1], #4
    ldr r7, [r0]
    mov r4, r4, lsr r9
    orr r4, r4, r5, lsl r10
    KEYED_WORD r4, r7, \key_zero, \key_high
    str r4, [r0], #4
3:  and r2, r2, #3
    sub r1, r1, #4
    add r1, r1, r9, lsr #3
.endm

@ void yxarm_keyed8(uint8_t* d, const uint8_t* s, int n, uint8_t key)
    .global yxarm_keyed8
    .type yxarm_keyed8, %function
yxarm_keyed8:
    stmfd sp!, {r4-r11, lr}
    cmp r2, #0
    ble 90f
    and r3, r3, #0xFF
    orr r3, r3, r3, lsl #8
    orr r3, r3, r3, lsl #16     @ the key in every byte
    ldr lr, =0x80808080
    rsb r4, r0, #0
    and r4, r4, #3              @ bytes before the destination's word boundary
    cmp r4, r2
    movhi r4, r2
    sub r2, r2, r4
    KEYED_BYTES r4
    cmp r2, #4
    blo 80f
    tst r1, #3
    bne 50f
    tst r3, #0x80
    bne 30f
    cmp r3, #0
    bne 20f
    ALIGNED_BODY 1, 0
    b 80f
20: ALIGNED_BODY 0, 0
    b 80f
30: ALIGNED_BODY 0, 1
    b 80f
50: and r4, r1, #3
    bic r1, r1, #3
    mov r9, r4, lsl #3
    rsb r10, r9, #32
    ldr r4, [r1], #4
    tst r3, #0x80
    bne 70f
    cmp r3, #0
    bne 60f
    SHIFTED_BODY 1, 0
    b 80f
60: SHIFTED_BODY 0, 0
    b 80f
70: SHIFTED_BODY 0, 1
80: KEYED_BYTES r2
90: ldmfd sp!, {r4-r11, lr}
    bx lr
    .size yxarm_keyed8, . - yxarm_keyed8
    .ltorg
