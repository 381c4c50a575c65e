/* The launcher's hand-over: copied into the firmware area (the program
 * area below is about to be rewritten, the launcher's code included) and
 * entered with r0 = the load plan, laid out as
 *   entry, copies, copies x {dst, src, len}, zeros, zeros x {dst, len}.
 * With the MMU off the identity-mapped code and the plan stay where they
 * are, and the code pages of the old program are writable again. */
    .syntax unified
    .arm
    .section .text.yxarm_handover, "ax"
    .global yxarm_handover_begin, yxarm_handover_end
yxarm_handover_begin:
    msr cpsr_c, #0xD3           /* supervisor mode, IRQ and FIQ masked */
    mrc p15, 0, r4, c1, c0, 0
    bic r4, r4, #0x1000         /* instruction cache */
    bic r4, r4, #0x0005         /* MMU, data cache */
    mcr p15, 0, r4, c1, c0, 0
    mov r4, #0
    mcr p15, 0, r4, c8, c7, 0   /* TLBs */
    mcr p15, 0, r4, c7, c7, 0   /* caches */
    ldr r9, [r0], #4            /* entry */
    ldr r1, [r0], #4            /* copies */
1:  subs r1, r1, #1
    blt 3f
    ldmia r0!, {r2, r3, r4}     /* dst, src, len */
2:  subs r4, r4, #1
    ldrbge r5, [r3], #1
    strbge r5, [r2], #1
    bgt 2b
    b 1b
3:  ldr r1, [r0], #4            /* zero fills */
    mov r5, #0
    mov r6, #0
    mov r7, #0
    mov r8, #0
4:  subs r1, r1, #1
    blt 9f
    ldmia r0!, {r2, r4}         /* dst, len */
5:  tst r2, #3                  /* bytes up to a word boundary */
    beq 6f
    subs r4, r4, #1
    blt 4b
    strb r5, [r2], #1
    b 5b
6:  subs r4, r4, #16            /* then 16 bytes a store */
    stmiage r2!, {r5-r8}
    bge 6b
    add r4, r4, #16
7:  subs r4, r4, #1             /* the tail */
    strbge r5, [r2], #1
    bgt 7b
    b 4b
9:  mov r0, #0
    mov pc, r9
yxarm_handover_end:
