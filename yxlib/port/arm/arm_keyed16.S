@ Keyed copies of 16-bit pixels on the console's processor, straight
@ (dp[i] = sp[i]) and turned (dp[i] = sp[n - 1 - i]): each destination
@ pixel replaced by its source pixel unless that is the key. A pixel before
@ the destination's word boundary and the last one go singly; the pixel
@ pairs between go a word at a time, eight source words a pass through
@ LDM where the source shares the destination's alignment within a word,
@ else each source word put together from the halves of two aligned ones
@ (an aligned word never crosses a page, so reading its other half is
@ safe), four a pass.
@
@ A source word s gets x = s ^ keys (the key in both halves): x is zero
@ when both pixels are the key, and the destination word stays. Else
@ x >= 0x10000 says the high pixel is no key, x & 0xFFFF the low one: both
@ no key, the word is stored whole (turned: its halves swapped first);
@ one of them, that pixel alone is stored as a halfword. The order of the
@ tests follows the pictures: runs of the key and runs of other pixels
@ give far more words of one kind than mixed ones.

#include "arm_lines.inc"

    .syntax unified
    .arm
    .text

@ One word of two pixels: \s the source word in memory order (clobbered),
@ its destination word at [r0, #\off]. r3 the key in both halves, lr
@ 0xFFFF, ip scratch. \turned: the two pixels go in the other order.
.macro PAIR s, off, turned
    eors ip, \s, r3
    beq .Lpair_done\@
    cmp ip, #0x10000            @ carry: the high pixel is no key
    tst ip, lr                  @ not zero: nor is the low one (the carry stays)
  .if \turned
    movhi \s, \s, ror #16
  .endif
    strhi \s, [r0, #\off]
    bhi .Lpair_done\@          @ else one is the key: the low one where zero
  .if \turned
    moveq \s, \s, lsr #16
    strheq \s, [r0, #\off]
    strhne \s, [r0, #\off + 2]
  .else
    strhne \s, [r0, #\off]
    moveq \s, \s, lsr #16
    strheq \s, [r0, #\off + 2]
  .endif
.Lpair_done\@:
.endm

@ \count (0 or 2) bytes: a single keyed pixel from r1 to [r0], both moved
@ on (turned: from below r1, r1 moved down).
.macro PIXEL count, turned
    cmp \count, #0
    beq .Lpixel_done\@
  .if \turned
    ldrh r5, [r1, #-2]!
  .else
    ldrh r5, [r1], #2
  .endif
    cmp r5, r3, lsr #16
    strhne r5, [r0]
    add r0, r0, #2
.Lpixel_done\@:
.endm

@ The pairs of r2 bytes at word-aligned r0, the source at word-aligned r1
@ (turned: ending there). Leaves r2 = the 0 or 2 bytes past the last pair.
.macro ALIGNED turned
    subs r2, r2, #32
    blo 2f
  .if \turned
1:  ldmdb r1!, {r4-r11}
    PAIR r11, 0, 1
    PAIR r10, 4, 1
    PAIR r9, 8, 1
    PAIR r8, 12, 1
    PAIR r7, 16, 1
    PAIR r6, 20, 1
    PAIR r5, 24, 1
    PAIR r4, 28, 1
  .else
1:  ldmia r1!, {r4-r11}
    PAIR r4, 0, 0
    PAIR r5, 4, 0
    PAIR r6, 8, 0
    PAIR r7, 12, 0
    PAIR r8, 16, 0
    PAIR r9, 20, 0
    PAIR r10, 24, 0
    PAIR r11, 28, 0
  .endif
    add r0, r0, #32
    subs r2, r2, #32
    bhs 1b
2:  adds r2, r2, #28
    blo 4f
  .if \turned
3:  ldr r4, [r1, #-4]!
  .else
3:  ldr r4, [r1], #4
  .endif
    PAIR r4, 0, \turned
    add r0, r0, #4
    subs r2, r2, #4
    bhs 3b
4:  add r2, r2, #4
.endm

@ \w = the source word between the aligned words \w and \next (straight:
@ \w the lower one; turned: the upper one, \next below it).
.macro JOIN w, next, turned
  .if \turned
    mov \w, \w, lsl #16
    orr \w, \w, \next, lsr #16
  .else
    mov \w, \w, lsr #16
    orr \w, \w, \next, lsl #16
  .endif
.endm

@ The same, the source (turned: its end) two bytes past a word boundary.
.macro SHIFTED turned
  .if \turned
    ldr r4, [r1, #-2]!          @ its low half the source's last pixel
  .else
    sub r1, r1, #2
    ldr r4, [r1], #4            @ its high half the source's first pixel
  .endif
    subs r2, r2, #16
    blo 2f
  .if \turned
1:  ldmdb r1!, {r5-r8}
    JOIN r4, r8, 1
    JOIN r8, r7, 1
    JOIN r7, r6, 1
    JOIN r6, r5, 1
    PAIR r4, 0, 1
    PAIR r8, 4, 1
    PAIR r7, 8, 1
    PAIR r6, 12, 1
    mov r4, r5
  .else
1:  ldmia r1!, {r5-r8}
    JOIN r4, r5, 0
    JOIN r5, r6, 0
    JOIN r6, r7, 0
    JOIN r7, r8, 0
    PAIR r4, 0, 0
    PAIR r5, 4, 0
    PAIR r6, 8, 0
    PAIR r7, 12, 0
    mov r4, r8
  .endif
    add r0, r0, #16
    subs r2, r2, #16
    bhs 1b
2:  adds r2, r2, #12
    blo 4f
  .if \turned
3:  ldr r5, [r1, #-4]!
  .else
3:  ldr r5, [r1], #4
  .endif
    JOIN r4, r5, \turned
    PAIR r4, 0, \turned
    mov r4, r5
    add r0, r0, #4
    subs r2, r2, #4
    bhs 3b
4:  add r2, r2, #4
  .if \turned
    add r1, r1, #2
  .else
    sub r1, r1, #2
  .endif
.endm

@ void yxarm_keyed16_lines(uint16_t* d, const uint16_t* s, int n,
@     uint16_t key, int lines, int dpitch, int spitch)
@ void yxarm_reverse_keyed16_lines(the same)
@
@ Pitches in pixels, each a whole number of words; the line loop of
@ arm_lines.inc, the line's loop chosen by the direction and by whether
@ the source shares the destination's alignment within a word.

@ The line loops, from this table on: straight, turned; aligned, shifted.
.Lline_loops:
    .word 20f - .Lline_loops, 30f - .Lline_loops, 40f - .Lline_loops, 50f - .Lline_loops

    .global yxarm_keyed16_lines
    .type yxarm_keyed16_lines, %function
yxarm_keyed16_lines:
    mov ip, #0
    b 10f
    .size yxarm_keyed16_lines, . - yxarm_keyed16_lines

    .global yxarm_reverse_keyed16_lines
    .type yxarm_reverse_keyed16_lines, %function
yxarm_reverse_keyed16_lines:
    mov ip, #1                  @ turned
10: LINES_ENTER 1, 99f
    mov r2, r2, lsl #1          @ bytes from here on
    mov r5, r5, lsl #1
    mov r6, r6, lsl #1
    mov r3, r3, lsl #16
    orr r3, r3, r3, lsr #16     @ the key in both halves
    and r4, r0, #2              @ the first pixel singly up to the word boundary
    sub r2, r2, r4
    teq ip, #0
    addne r1, r1, r2
    addne r1, r1, r4            @ turned: the source is taken from its end down
    addeq r8, r1, r4
    subne r8, r1, r4            @ where the pairs' source starts (turned: ends)
    and r8, r8, #2
    add r8, ip, r8              @ 0 or 1 turned, 2 or 3 shifted
    LINES_BEGIN .Lline_loops
    ldr lr, =0xFFFF
16: ldr pc, [sp, #32]
20: PIXEL r4, 0
    ALIGNED 0
    PIXEL r2, 0
    b 80f
30: PIXEL r4, 1
    ALIGNED 1
    PIXEL r2, 1
    b 80f
40: PIXEL r4, 0
    SHIFTED 0
    PIXEL r2, 0
    b 80f
50: PIXEL r4, 1
    SHIFTED 1
    PIXEL r2, 1
80: NEXT_LINE 16b
99: LINES_RETURN
    .size yxarm_reverse_keyed16_lines, . - yxarm_reverse_keyed16_lines
    .ltorg
