@ Turned copies on the console's processor, 8-bit and 16-bit pixels:
@ dp[i] = sp[n - 1 - i], line after line (the line loop of arm_lines.inc).
@ Pixels before the destination's word boundary and the last ones go
@ singly; the words between are taken from the source's far end down,
@ whole (LDMDB) where the source's end shares the destination's alignment,
@ else each put together from two aligned words (an aligned word never
@ crosses a page, so reading its other bytes is safe), and turned: the
@ halves of a word swapped for 16-bit pixels, its bytes reversed for 8-bit
@ ones (bytes 1 and 3 come from x ror 8, bytes 0 and 2 from x ror 24:
@ y = (x ror 8) ^ (((x ^ (x ror 16)) ror 8) & 0x00FF00FF)).

#include "arm_lines.inc"

    .syntax unified
    .arm
    .text

@ \out (not \in) = the word \in turned; r3 0x00FF00FF for bytes.
.macro TURN out, in, px
  .if \px == 1
    eor \out, \in, \in, ror #16
    and \out, r3, \out, ror #8
    eor \out, \out, \in, ror #8
  .else
    mov \out, \in, ror #16
  .endif
.endm

@ \count bytes (up to three, or 0 or 2 for 16-bit pixels) from below r1
@ (moved down) to [r0] (moved up), one pixel at a time.
.macro PIXELS count, px
  .if \px == 1
    rsb \count, \count, #3
    add pc, pc, \count, lsl #3
    nop
    .rept 3
      ldrb r5, [r1, #-1]!
      strb r5, [r0], #1
    .endr
  .else
    cmp \count, #0
    ldrhne r5, [r1, #-2]!
    strhne r5, [r0], #2
  .endif
.endm

@ Four words from below word-aligned r1 to word-aligned r0, both moved.
.macro FOUR px
    ldmdb r1!, {r4-r7}
    TURN r8, r7, \px
    TURN r9, r6, \px
    TURN r10, r5, \px
    TURN r11, r4, \px
    stmia r0!, {r8-r11}
.endm

@ The words of r2 bytes, the source ending at word-aligned r1: eight a
@ pass, then four, then one by one. Leaves r2 = the bytes past the last
@ whole word.
.macro ALIGNED px
  .if \px == 1
    ldr r3, =0x00FF00FF
  .endif
    subs r2, r2, #32
    blo 2f
1:  FOUR \px
    FOUR \px
    subs r2, r2, #32
    bhs 1b
2:  tst r2, #16
    beq 3f
    FOUR \px
3:  and r2, r2, #15
    subs r2, r2, #4
    blo 5f
4:  ldr r4, [r1, #-4]!
    TURN r8, r4, \px
    str r8, [r0], #4
    subs r2, r2, #4
    bhs 4b
5:  add r2, r2, #4
.endm

@ The same, the source ending 1 to 3 bytes past a word boundary: each word
@ from the two aligned ones it spans, r9 and r10 the shifts (in bits) of
@ the lower and the upper one, r4 the upper one; three a pass. Leaves r1
@ at the end of the source still to take.
.macro SHIFTED px
  .if \px == 1
    ldr r3, =0x00FF00FF
  .endif
    and r9, r1, #3
    bic r1, r1, #3
    ldr r4, [r1]                @ holds the source's last bytes
    mov r9, r9, lsl #3
    rsb r10, r9, #32
    subs r2, r2, #12
    blo 2f
1:  ldmdb r1!, {r5-r7}
    mov r4, r4, lsl r10
    orr r4, r4, r7, lsr r9
    TURN r8, r4, \px
    mov r7, r7, lsl r10
    orr r7, r7, r6, lsr r9
    TURN r11, r7, \px
    mov r6, r6, lsl r10
    orr r6, r6, r5, lsr r9
    TURN ip, r6, \px
    stmia r0!, {r8, r11, ip}
    mov r4, r5
    subs r2, r2, #12
    bhs 1b
2:  adds r2, r2, #8
    blo 4f
3:  ldr r5, [r1, #-4]!
    mov r4, r4, lsl r10
    orr r4, r4, r5, lsr r9
    TURN r8, r4, \px
    str r8, [r0], #4
    mov r4, r5
    subs r2, r2, #4
    bhs 3b
4:  add r2, r2, #4
    add r1, r1, r9, lsr #3
.endm

@ The entry of both: r0 the destination, r1 the source, r2 n, r3 the
@ lines, the pitches on the stack; \px the pixel's bytes.
.macro TURNED_LINES px, loops
    LINES_ENTER 0, 99f
  .if \px == 2
    mov r2, r2, lsl #1          @ bytes from here on
    mov r5, r5, lsl #1
    mov r6, r6, lsl #1
    and r4, r0, #2              @ the first pixel singly up to the word boundary
  .else
    rsb r4, r0, #0
    and r4, r4, #3              @ bytes before the destination's word boundary
    cmp r4, r2
    movhi r4, r2
  .endif
    add r1, r1, r2              @ the source is taken from its end down
    sub r2, r2, r4
    sub r8, r1, r4              @ where the words' source ends
    ands r8, r8, #3
    movne r8, #1                @ the loop: 0 aligned, 1 shifted
    mov r3, #0
    LINES_BEGIN \loops
16: ldr pc, [sp, #32]
20: PIXELS r4, \px
    ALIGNED \px
    PIXELS r2, \px
    b 80f
30: PIXELS r4, \px
    SHIFTED \px
    PIXELS r2, \px
80: NEXT_LINE 16b
99: LINES_RETURN
    .ltorg
.endm

@ void yxarm_reverse8_lines(uint8_t* d, const uint8_t* s, int n, int lines,
@     int dpitch, int spitch)
.Lloops8:
    .word 20f - .Lloops8, 30f - .Lloops8
    .global yxarm_reverse8_lines
    .type yxarm_reverse8_lines, %function
yxarm_reverse8_lines:
    TURNED_LINES 1, .Lloops8
    .size yxarm_reverse8_lines, . - yxarm_reverse8_lines

@ void yxarm_reverse16_lines(uint16_t* d, const uint16_t* s, int n,
@     int lines, int dpitch, int spitch), the pitches in pixels
.Lloops16:
    .word 20f - .Lloops16, 30f - .Lloops16
    .global yxarm_reverse16_lines
    .type yxarm_reverse16_lines, %function
yxarm_reverse16_lines:
    TURNED_LINES 2, .Lloops16
    .size yxarm_reverse16_lines, . - yxarm_reverse16_lines
