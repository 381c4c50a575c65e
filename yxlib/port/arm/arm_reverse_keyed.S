@ Turned keyed copy on the console's processor: dp[i] = sp[n - 1 - i]
@ unless that source byte is the key, where the destination byte stays.
@ Bytes up to the destination's word boundary and the last ones go singly;
@ the words between are taken from the source's far end down. Where the
@ source's end shares the destination's alignment the source words are
@ read whole (LDMDB, several a pass); where it does not, each is put
@ together from two aligned ones (an aligned word never crosses a page, so
@ reading its other bytes is safe). The destination words of a pass are
@ read and written back whole through LDM/STM.
@
@ Whether a word holds the key does not depend on the order of its bytes,
@ so each source word is first compared with the key in every byte: a word
@ of key bytes only leaves its destination word as it is, for two
@ instructions. The others are turned (three instructions: bytes 1 and 3
@ come from x ror 8, bytes 0 and 2 from x ror 24,
@ y = (x ror 8) ^ (((x ^ (x ror 16)) ror 8) & 0x00FF00FF)) and get the
@ exact mask of their key bytes, which also says whether there is any: a
@ word without the key is its own result; a word with some is merged with
@ its destination word through the mask, without a branch per byte.
@
@ The key bytes of the turned word y are the zero bytes of x = y ^ keys.
@ With H = 0x80808080, (x | H) - (H >> 7) has the high bit of a byte set
@ exactly when the low seven bits of x's byte are not all zero (no borrow
@ crosses a byte, as each byte is at least 0x80). Clearing those and x's
@ own high bits from H leaves 0x80 in each key byte. x's high bit is y's
@ high bit turned or not by the key's, so it is taken from y directly (bic
@ for a key below 0x80, and for one above). 0x80 -> 0x7F (m - m >> 7, no
@ borrow between bytes) -> 0xFF (m | m << 1) makes the byte mask; then
@ out = y ^ ((y ^ d) & mask), or for the key 0, whose key bytes of y are
@ zero already, out = y | (d & mask).

#include "arm_lines.inc"

    .syntax unified
    .arm
    .text

@ One word: \s a source word in memory order (clobbered), \o its
@ destination word (the result on return), \off where that destination
@ word lies from r0, to read it again for a merge. r3 0x00FF00FF, lr H, ip
@ scratch; \key the key in every byte (not used for the key 0).
.macro TURNED_WORD s, o, off, key_zero, key_high, key
  .if \key_zero
    teq \s, #0
  .else
    teq \s, \key
  .endif
    beq .Lword_done\@
    eor ip, \s, \s, ror #16
    and ip, r3, ip, ror #8
    eor \o, ip, \s, ror #8
  .if \key_zero
    orr ip, \o, lr
  .else
    eor ip, \o, \key
    orr ip, ip, lr
  .endif
    sub ip, ip, lr, lsr #7
    bic ip, lr, ip
  .if \key_high
    ands ip, ip, \o
  .else
    bics ip, ip, \o
  .endif
    beq .Lword_done\@
    sub ip, ip, ip, lsr #7
    orr ip, ip, ip, lsl #1
    ldr \s, [r0, #\off]
  .if \key_zero
    and ip, ip, \s
    orr \o, \o, ip
  .else
    eor \s, \s, \o
    and \s, \s, ip
    eor \o, \o, \s
  .endif
.Lword_done\@:
.endm

@ Up to three keyed bytes from below r1 (moved down) to [r0] (moved up);
@ \count (clobbered) says how many: a jump into the three byte steps. r3
@ the key in every byte.
.macro TURNED_BYTES count
    rsb \count, \count, #3
    add pc, pc, \count, lsl #4
    nop
  .rept 3
    ldrb r5, [r1, #-1]!
    cmp r5, r3, lsr #24
    strbne r5, [r0]
    add r0, r0, #1
  .endr
.endm

@ Four words at word-aligned r0, the source ending at word-aligned r1
@ (both moved on), for the key 0.
.macro FOUR_ZERO
    ldmdb r1!, {r4-r7}
    ldmia r0, {r8-r11}
    TURNED_WORD r7, r8, 0, 1, 0
    TURNED_WORD r6, r9, 4, 1, 0
    TURNED_WORD r5, r10, 8, 1, 0
    TURNED_WORD r4, r11, 12, 1, 0
    stmia r0!, {r8-r11}
.endm

@ The words of r2 bytes at word-aligned r0, the source ending at
@ word-aligned r1, for the key 0: eight a pass, then four, then one by one.
@ Leaves r2 = the 0 to 3 bytes past the last whole word.
.macro ALIGNED_ZERO
    ldr r3, =0x00FF00FF
    subs r2, r2, #32
    blo 2f
1:  FOUR_ZERO
    FOUR_ZERO
    subs r2, r2, #32
    bhs 1b
2:  tst r2, #16
    beq 3f
    FOUR_ZERO
3:  and r2, r2, #15
    subs r2, r2, #4
    blo 5f
4:  ldr r4, [r1, #-4]!
    ldr r8, [r0]
    TURNED_WORD r4, r8, 0, 1, 0
    str r8, [r0], #4
    subs r2, r2, #4
    bhs 4b
5:  add r2, r2, #4
.endm

@ The same for another key, in every byte of r3 on entry: three words a
@ pass, as the key takes a register (r10).
.macro ALIGNED_KEYED key_high
    mov r10, r3
    ldr r3, =0x00FF00FF
    subs r2, r2, #12
    blo 2f
1:  ldmdb r1!, {r4-r6}
    ldmia r0, {r7-r9}
    TURNED_WORD r6, r7, 0, 0, \key_high, r10
    TURNED_WORD r5, r8, 4, 0, \key_high, r10
    TURNED_WORD r4, r9, 8, 0, \key_high, r10
    stmia r0!, {r7-r9}
    subs r2, r2, #12
    bhs 1b
2:  adds r2, r2, #8
    blo 4f
3:  ldr r4, [r1, #-4]!
    ldr r7, [r0]
    TURNED_WORD r4, r7, 0, 0, \key_high, r10
    str r7, [r0], #4
    subs r2, r2, #4
    bhs 3b
4:  add r2, r2, #4
.endm

@ The words of r2 bytes at word-aligned r0, the source ending 1 to 3 bytes
@ past a word boundary at r1, the key in every byte of r3 on entry: each
@ source word put together from the two aligned words it spans, r9 and r10
@ the shifts (in bits) of the lower and the upper one, r4 the upper one,
@ r11 the key. Two words a pass. Leaves r1 at the end of the source still
@ to take and r2 = the 0 to 3 bytes past the last whole word.
.macro SHIFTED key_zero, key_high
    mov r11, r3
    and r9, r1, #3
    bic r1, r1, #3
    ldr r4, [r1]                @ holds the source's last bytes
    mov r9, r9, lsl #3
    rsb r10, r9, #32
    ldr r3, =0x00FF00FF
    subs r2, r2, #8
    blo 2f
1:  ldmdb r1!, {r5, r6}
    ldmia r0, {r7, r8}
    mov r4, r4, lsl r10
    orr r4, r4, r6, lsr r9
    mov r6, r6, lsl r10
    orr r6, r6, r5, lsr r9
    TURNED_WORD r4, r7, 0, \key_zero, \key_high, r11
    TURNED_WORD r6, r8, 4, \key_zero, \key_high, r11
    stmia r0!, {r7, r8}
    mov r4, r5
    subs r2, r2, #8
    bhs 1b
2:  tst r2, #4
    beq 3f
    ldr r5, [r1, #-4]!
    ldr r7, [r0]
    mov r4, r4, lsl r10
    orr r4, r4, r5, lsr r9
    TURNED_WORD r4, r7, 0, \key_zero, \key_high, r11
    str r7, [r0], #4
3:  and r2, r2, #3
    add r1, r1, r9, lsr #3
.endm

@ void yxarm_reverse_keyed8_lines(uint8_t* d, const uint8_t* s, int n,
@     uint8_t key, int lines, int dpitch, int spitch)
@
@ The line loop of arm_lines.inc; the word loop is chosen by the key and by
@ whether the source's end shares the destination's alignment.

@ The word loops, from this table on.
.Lword_loops:
    .word 20f - .Lword_loops, 30f - .Lword_loops, 40f - .Lword_loops
    .word 50f - .Lword_loops, 60f - .Lword_loops, 70f - .Lword_loops

    .global yxarm_reverse_keyed8_lines
    .type yxarm_reverse_keyed8_lines, %function
yxarm_reverse_keyed8_lines:
    LINES_ENTER 1, 99f
    add r1, r1, r2              @ the source is taken from its end down
    ands r3, r3, #0xFF
    orrne r3, r3, r3, lsl #8
    orrne r3, r3, r3, lsl #16   @ the key in every byte
    rsb r4, r0, #0
    and r4, r4, #3
    cmp r4, r2
    movhi r4, r2
    sub r2, r2, r4
    sub r8, r1, r4              @ where the words' source ends
    ands r8, r8, #3
    movne r8, #3                @ the word loop: 0 to 2 aligned, 3 to 5 shifted,
    cmp r3, #0                  @ by the key: 0, below 0x80, from 0x80 on
    addne r8, r8, #1
    tstne r3, #0x80
    addne r8, r8, #1
    LINES_BEGIN .Lword_loops
    ldr lr, =0x80808080
@ A line: the first bytes, the words, the last bytes.
16: TURNED_BYTES r4
    ldr pc, [sp, #32]
20: ALIGNED_ZERO
    b 80f
30: ALIGNED_KEYED 0
    b 80f
40: ALIGNED_KEYED 1
    b 80f
50: SHIFTED 1, 0
    b 80f
60: SHIFTED 0, 0
    b 80f
70: SHIFTED 0, 1
80: ldr r3, [sp, #12]
    TURNED_BYTES r2
    NEXT_LINE 16b
99: LINES_RETURN
    .size yxarm_reverse_keyed8_lines, . - yxarm_reverse_keyed8_lines
    .ltorg
