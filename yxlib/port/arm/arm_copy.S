@ Copies on the console's processor. Where source and destination share
@ their place within a word: bytes up to the word boundary, eight-word
@ LDM/STM blocks, then four, two and one word and the last bytes, each
@ step taken or not by a bit of the count. Where they do not: the destination is brought to a word boundary byte by byte,
@ then every destination word is put together from two aligned source
@ words (four a pass through LDM/STM), and the last bytes go one by one.
@ The byte steps take the count's two low bits as condition flags, so a
@ short line costs no loop. An aligned source word never crosses a page,
@ so reading the whole first and last one is safe; their other bytes are
@ not used.

    .syntax unified
    .arm
    .text

@ Up to three bytes from [r1] to [r0], both advanced: the count's bit 1 in
@ C, its bit 0 in N (movs rX, count, lsl #31).
.macro BYTES_BY_FLAGS
    ldrbcs r4, [r1], #1
    ldrbcs r5, [r1], #1
    strbcs r4, [r0], #1
    strbcs r5, [r0], #1
    ldrbmi r4, [r1], #1
    strbmi r4, [r0], #1
.endm

@ \out = the destination word between the aligned source words \lo and
@ \hi: ip the right shift of \lo in bits, lr the left shift of \hi.
.macro SHIFTED_WORD out, lo, hi
    mov \out, \lo, lsr ip
    orr \out, \out, \hi, lsl lr
.endm

@ void yxarm_copy(void* d, const void* s, size_t n)
    .global yxarm_copy
    .type yxarm_copy, %function
yxarm_copy:
    stmfd sp!, {r4-r11, lr}
    eor r3, r0, r1
    tst r3, #3
    bne 1f
    rsb r3, r0, #0
    and r3, r3, #3              @ bytes before the word boundary
    cmp r3, r2
    movhi r3, r2
    sub r2, r2, r3
    movs r3, r3, lsl #31
    BYTES_BY_FLAGS
    subs r2, r2, #32
    blo 3f
2:  ldmia r1!, {r4-r11}
    stmia r0!, {r4-r11}
    subs r2, r2, #32
    bhs 2b
3:  tst r2, #16
    ldmiane r1!, {r4-r7}
    stmiane r0!, {r4-r7}
    tst r2, #8
    ldmiane r1!, {r4-r5}
    stmiane r0!, {r4-r5}
    tst r2, #4
    ldrne r4, [r1], #4
    strne r4, [r0], #4
    movs r3, r2, lsl #31
    BYTES_BY_FLAGS
    ldmfd sp!, {r4-r11, lr}
    bx lr
1:  rsb r3, r0, #0
    and r3, r3, #3              @ bytes before d's word boundary
    cmp r3, r2
    movhi r3, r2
    sub r2, r2, r3
    movs r3, r3, lsl #31
    BYTES_BY_FLAGS
    cmp r2, #4
    blo 8f
    and r3, r1, #3
    bic r1, r1, #3
    mov ip, r3, lsl #3          @ right shift of the lower word, in bits
    rsb lr, ip, #32             @ left shift of the upper one
    ldr r3, [r1], #4            @ the lower word
    subs r2, r2, #16
    blo 3f
2:  ldmia r1!, {r4-r7}
    SHIFTED_WORD r8, r3, r4
    SHIFTED_WORD r9, r4, r5
    SHIFTED_WORD r10, r5, r6
    SHIFTED_WORD r11, r6, r7
    stmia r0!, {r8-r11}
    mov r3, r7
    subs r2, r2, #16
    bhs 2b
3:  tst r2, #8
    beq 4f
    ldmia r1!, {r4-r5}
    SHIFTED_WORD r8, r3, r4
    SHIFTED_WORD r9, r4, r5
    stmia r0!, {r8-r9}
    mov r3, r5
4:  tst r2, #4
    beq 5f
    ldr r4, [r1], #4
    SHIFTED_WORD r8, r3, r4
    str r8, [r0], #4
5:  and r2, r2, #3
    sub r1, r1, #4              @ back to the first source byte not taken
    add r1, r1, ip, lsr #3
8:  movs r3, r2, lsl #31
    BYTES_BY_FLAGS
    ldmfd sp!, {r4-r11, lr}
    bx lr
    .size yxarm_copy, . - yxarm_copy
