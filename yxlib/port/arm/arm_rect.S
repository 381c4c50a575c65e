@ Whole rectangles on the console's processor: every line of a plain or a
@ keyed 8-bit blit in one call, for the short lines of sprites, where a
@ call and a set-up per line would cost as much as the pixels.
@
@ The caller (arm_gfx.cpp) cuts a line once for all the lines, since the
@ pitches are whole words and every line has the same alignments: `head`
@ bytes up to the destination's word boundary, `words` whole destination
@ words, `tail` bytes after them. The source of the words stands `c` bytes
@ (0 to 3) past a word boundary; each c has its own loops, the shifts
@ being constants there. With c not 0 each destination word is put
@ together from two aligned source words; an aligned word never crosses a
@ page, so reading the whole first and last one is safe, and their other
@ bytes are not used.
@
@ The plan the caller fills (struct yxarm_rect_plan in arm_gfx.cpp):
    .equ PLAN_DSTEP, 0      @ bytes from a line's end to the next line's start
    .equ PLAN_SSTEP, 4
    .equ PLAN_HEAD, 8       @ (3 - head bytes) * the code bytes of one byte step
    .equ PLAN_TAIL, 12      @ the same for the tail
    .equ PLAN_WORDS, 16
    .equ PLAN_KEYS, 20      @ the key in every byte
    .equ PLAN_LOOP, 24      @ the loop to run, from the tables below
    .equ PLAN_FIELDS, 7

    .syntax unified
    .arm
    .text

@ Register lists r4 up: \insn \base, {r4 .. r(3 + k)}.
.macro RLIST insn, base, k
  .if \k == 1
    \insn \base, {r4}
  .elseif \k == 2
    \insn \base, {r4-r5}
  .elseif \k == 3
    \insn \base, {r4-r6}
  .elseif \k == 4
    \insn \base, {r4-r7}
  .elseif \k == 5
    \insn \base, {r4-r8}
  .elseif \k == 6
    \insn \base, {r4-r9}
  .elseif \k == 7
    \insn \base, {r4-r10}
  .elseif \k == 8
    \insn \base, {r4-r11}
  .elseif \k == 9
    \insn \base, {r4-r12}
  .endif
.endm

@ \a = the destination word between the aligned source words \a and \b,
@ the source standing \c bytes past the boundary.
.macro MERGE1 a, b, c
    mov \a, \a, lsr #(8 * \c)
    orr \a, \a, \b, lsl #(32 - 8 * \c)
.endm

@ r4 .. r(3 + w) = the destination words from the aligned source words in
@ r4 .. r(4 + w).
.macro MERGE w, c
  .if \w >= 1
    MERGE1 r4, r5, \c
  .endif
  .if \w >= 2
    MERGE1 r5, r6, \c
  .endif
  .if \w >= 3
    MERGE1 r6, r7, \c
  .endif
  .if \w >= 4
    MERGE1 r7, r8, \c
  .endif
  .if \w >= 5
    MERGE1 r8, r9, \c
  .endif
  .if \w >= 6
    MERGE1 r9, r10, \c
  .endif
  .if \w >= 7
    MERGE1 r10, r11, \c
  .endif
  .if \w >= 8
    MERGE1 r11, r12, \c
  .endif
.endm

@ Up to three bytes from [r1] to [r0], both advanced: a jump over the byte
@ steps not taken (\off = their code bytes, 8 a step).
.macro COPY_BYTES off
    add pc, pc, \off
    nop
  .rept 3
    ldrb ip, [r1], #1
    strb ip, [r0], #1
  .endr
.endm

@ ---- Plain copies --------------------------------------------------------

@ The whole words of a line of more than 8 of them (lr), the source \c
@ bytes off: eight a pass, then four, two and one by the count's bits.
.macro COPY_LONG_WORDS c
    subs lr, lr, #8
  .if \c == 0
2:  ldmia r1!, {r4-r11}
    stmia r0!, {r4-r11}
    subs lr, lr, #8
    bhs 2b
    tst lr, #4
    ldmiane r1!, {r4-r7}
    stmiane r0!, {r4-r7}
    tst lr, #2
    ldmiane r1!, {r4-r5}
    stmiane r0!, {r4-r5}
    tst lr, #1
    ldrne r4, [r1], #4
    strne r4, [r0], #4
  .else
    bic r1, r1, #3
    ldr r4, [r1], #4
2:  ldmia r1!, {r5-r12}
    MERGE 8, \c
    stmia r0!, {r4-r11}
    mov r4, r12
    subs lr, lr, #8
    bhs 2b
    tst lr, #4
    beq 3f
    ldmia r1!, {r5-r8}
    MERGE 4, \c
    stmia r0!, {r4-r7}
    mov r4, r8
3:  tst lr, #2
    beq 4f
    ldmia r1!, {r5-r6}
    MERGE 2, \c
    stmia r0!, {r4-r5}
    mov r4, r6
4:  tst lr, #1
    beq 5f
    ldr r5, [r1], #4
    MERGE 1, \c
    str r4, [r0], #4
    mov r4, r5
5:  sub r1, r1, #(4 - \c)       @ back to the first source byte not taken
  .endif
.endm

@ The lines of a copy with \w whole words (9: more than 8), the source \c
@ bytes off; up to 8 words go in registers at once. r0 and r1 the first
@ line, r2 the lines, r3 the plan.
.macro COPY_LOOP w, c
1:  ldr lr, [r3, #PLAN_HEAD]
    COPY_BYTES lr
  .if \w > 8
    ldr lr, [r3, #PLAN_WORDS]
    COPY_LONG_WORDS \c
  .elseif \w > 0
    .if \c == 0
      RLIST ldmia, r1!, \w
      RLIST stmia, r0!, \w
    .else
      bic lr, r1, #3
      RLIST ldmia, lr, \w + 1
      MERGE \w, \c
      RLIST stmia, r0!, \w
      add r1, r1, #(4 * \w)
    .endif
  .endif
    ldr lr, [r3, #PLAN_TAIL]
    COPY_BYTES lr
    ldr lr, [r3, #PLAN_DSTEP]
    add r0, r0, lr
    ldr lr, [r3, #PLAN_SSTEP]
    add r1, r1, lr
    subs r2, r2, #1
    bne 1b
    ldmfd sp!, {r4-r11, lr}
    bx lr
.endm

@ void yxarm_copy_rect_run(uint8_t* d, const uint8_t* s, int lines,
@                          const yxarm_rect_plan* plan)
    .global yxarm_copy_rect_run
    .type yxarm_copy_rect_run, %function
yxarm_copy_rect_run:
    stmfd sp!, {r4-r11, lr}
    ldr pc, [r3, #PLAN_LOOP]
    .size yxarm_copy_rect_run, . - yxarm_copy_rect_run

.macro COPY_ENTRY c, w
copy_\c\()_\w:
    COPY_LOOP \w, \c
.endm

.irp c, 0, 1, 2, 3
  .irp w, 1, 2, 3, 4, 5, 6, 7, 8
    COPY_ENTRY \c, \w
  .endr
.endr
copy_lines_bytes:
    COPY_LOOP 0, 0
.irp c, 0, 1, 2, 3
copy_long_\c:
    COPY_LOOP 9, \c
.endr

@ The copy loops by source offset (rows) and whole words (columns: 0 to 8,
@ then more than 8).
    .global yxarm_copy_rect_loops
    .type yxarm_copy_rect_loops, %object
    .align 2
yxarm_copy_rect_loops:
.irp c, 0, 1, 2, 3
    .word copy_lines_bytes
  .irp w, 1, 2, 3, 4, 5, 6, 7, 8
    .word copy_\c\()_\w
  .endr
    .word copy_long_\c
.endr
    .size yxarm_copy_rect_loops, . - yxarm_copy_rect_loops

@ ---- Keyed copies --------------------------------------------------------
@
@ Each destination byte replaced by its source byte unless that is the key.
@ The whole words go without a branch per pixel: with x = s ^ keys (s for
@ the key 0) and ONES = 0x01010101, t = (x | ONES << 7) - ONES has the high
@ bit of a byte set exactly when the low seven bits of x's byte are not
@ all zero (no borrow crosses a byte, as each byte is at least 0x80); or-ed
@ with x's own high bits it marks the bytes that are not the key. x's high
@ bit is s's high bit, turned for a key of 0x80 and above, so it is taken
@ from s and x itself is never kept. ONES & ~(t >> 7) is 1 in each key
@ byte, and m = that * 255 (its value shifted left 8 minus itself: no byte
@ carries) 0xFF there. Then out = s ^ ((s ^ d) & m), or for the key 0,
@ whose key bytes in s are 0, out = s | (d & m).
@
@ Registers in the loops: r0 the destination, r1 the source, r2 ONES, r3
@ the keys, lr scratch, r12 the word count; the plan and the line count on
@ the stack (the plan's fields at sp, the line count after them).
    .equ KEY_LINES, 4 * PLAN_FIELDS

@ \s = the keyed word from the source word \s and the destination word \d
@ (clobbered). \kind: 0 the key 0, 1 a key below 0x80, 2 one above.
.macro KEYED_WORD s, d, kind
  .if \kind == 0
    orr lr, \s, r2, lsl #7
  .else
    eor lr, \s, r3
    orr lr, lr, r2, lsl #7
  .endif
    sub lr, lr, r2
  .if \kind == 2
    bic lr, r2, lr, lsr #7
    and lr, lr, \s, lsr #7
  .else
    orr lr, lr, \s
    bic lr, r2, lr, lsr #7
  .endif
    rsb lr, lr, lr, lsl #8
  .if \kind == 0
    and \d, \d, lr
    orr \s, \s, \d
  .else
    eor \d, \d, \s
    and \d, \d, lr
    eor \s, \s, \d
  .endif
.endm

@ Up to three keyed bytes from [r1] to [r0], both advanced: a jump over
@ the byte steps not taken (\off = their code bytes, 16 a step).
.macro KEYED_BYTES off
    add pc, pc, \off
    nop
  .rept 3
    ldrb r4, [r1], #1
    cmp r4, r3, lsr #24
    strbne r4, [r0]
    add r0, r0, #1
  .endr
.endm

@ The whole words of a line, the source sharing the destination's
@ alignment: four a pass, then one at a time.
.macro KEYED_ALIGNED kind
    ldr r12, [sp, #PLAN_WORDS]
    subs r12, r12, #4
    blo 3f
2:  ldmia r1!, {r4-r7}
    ldmia r0, {r8-r11}
    KEYED_WORD r4, r8, \kind
    KEYED_WORD r5, r9, \kind
    KEYED_WORD r6, r10, \kind
    KEYED_WORD r7, r11, \kind
    stmia r0!, {r4-r7}
    subs r12, r12, #4
    bhs 2b
3:  adds r12, r12, #4
    beq 5f
4:  ldr r4, [r1], #4
    ldr r8, [r0]
    KEYED_WORD r4, r8, \kind
    str r4, [r0], #4
    subs r12, r12, #1
    bne 4b
5:
.endm

@ The same with the source \c bytes off: three a pass, each destination
@ word from two aligned source words, the lower one kept in r4.
.macro KEYED_SHIFTED kind, c
    bic r1, r1, #3
    ldr r4, [r1], #4
    ldr r12, [sp, #PLAN_WORDS]
    subs r12, r12, #3
    blo 3f
2:  ldmia r1!, {r5-r7}
    ldmia r0, {r8-r10}
    MERGE1 r4, r5, \c
    MERGE1 r5, r6, \c
    MERGE1 r6, r7, \c
    KEYED_WORD r4, r8, \kind
    KEYED_WORD r5, r9, \kind
    KEYED_WORD r6, r10, \kind
    stmia r0!, {r4-r6}
    mov r4, r7
    subs r12, r12, #3
    bhs 2b
3:  adds r12, r12, #3
    beq 5f
4:  ldr r5, [r1], #4
    ldr r8, [r0]
    MERGE1 r4, r5, \c
    KEYED_WORD r4, r8, \kind
    str r4, [r0], #4
    mov r4, r5
    subs r12, r12, #1
    bne 4b
5:  sub r1, r1, #(4 - \c)       @ back to the first source byte not taken
.endm

@ The lines of a keyed copy, the source of the words \c bytes off.
.macro KEYED_LOOP kind, c
1:  ldr lr, [sp, #PLAN_HEAD]
    KEYED_BYTES lr
  .if \c == 0
    KEYED_ALIGNED \kind
  .else
    KEYED_SHIFTED \kind, \c
  .endif
    ldr lr, [sp, #PLAN_TAIL]
    KEYED_BYTES lr
    ldr lr, [sp, #PLAN_DSTEP]
    add r0, r0, lr
    ldr lr, [sp, #PLAN_SSTEP]
    add r1, r1, lr
    ldr lr, [sp, #KEY_LINES]
    subs lr, lr, #1
    str lr, [sp, #KEY_LINES]
    bne 1b
    add sp, sp, #(4 * PLAN_FIELDS + 4)
    ldmfd sp!, {r4-r11, lr}
    bx lr
.endm

@ void yxarm_keyed_rect_run(uint8_t* d, const uint8_t* s, int lines,
@                           const yxarm_rect_plan* plan)
    .global yxarm_keyed_rect_run
    .type yxarm_keyed_rect_run, %function
yxarm_keyed_rect_run:
    stmfd sp!, {r4-r11, lr}
    stmfd sp!, {r2}
    ldmia r3, {r4-r10}
    stmfd sp!, {r4-r10}
    ldr r2, =0x01010101
    ldr r3, [sp, #PLAN_KEYS]
    ldr pc, [sp, #PLAN_LOOP]
    .size yxarm_keyed_rect_run, . - yxarm_keyed_rect_run
    .ltorg

.macro KEYED_ENTRY kind, c
keyed_\kind\()_\c:
    KEYED_LOOP \kind, \c
.endm

.irp kind, 0, 1, 2
  .irp c, 0, 1, 2, 3
    KEYED_ENTRY \kind, \c
  .endr
.endr

@ The keyed loops by key kind (rows: the key 0, below 0x80, above) and
@ source offset (columns).
    .global yxarm_keyed_rect_loops
    .type yxarm_keyed_rect_loops, %object
    .align 2
yxarm_keyed_rect_loops:
.irp kind, 0, 1, 2
  .irp c, 0, 1, 2, 3
    .word keyed_\kind\()_\c
  .endr
.endr
    .size yxarm_keyed_rect_loops, . - yxarm_keyed_rect_loops
