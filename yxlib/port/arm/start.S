/* Reset, vectors, interrupt entry and the register-level task switch.
 *
 * A thread's saved state is the 16-word frame the kernel builds for a fresh
 * slot: from the lowest address the processor status word, r0-r12, lr and
 * the address to continue at. The interrupt entry builds the same frame on
 * the interrupted thread's stack, so either kind of frame resumes the same
 * way: status into SPSR, then one LDM with ^ restores registers, pc and
 * CPSR together.
 */
    .syntax unified
    .arm
    .section .text.yxarm_reset, "ax"
    .global _start
_start:
    b reset_handler

/* Copied to address 0 at reset: eight vectors loading their handler from
   the literal table behind them. */
vector_table:
    ldr pc, v_reset
    ldr pc, v_undef
    ldr pc, v_swi
    ldr pc, v_pabt
    ldr pc, v_dabt
    ldr pc, v_unused
    ldr pc, v_irq
    ldr pc, v_fiq
/* A thread entry that returns jumps to its link register, 0 in a fresh
   frame: after the start-up the reset vector leads to the thread exit. */
v_reset:  .word thread_return_trap
v_undef:  .word fault_undef
v_swi:    .word fault_swi
v_pabt:   .word fault_pabt
v_dabt:   .word data_abort_entry
v_unused: .word fault_undef
v_irq:    .word irq_entry
v_fiq:    .word fault_undef

reset_handler:
    /* vectors and their literal table (16 words) to 0 */
    ldr r0, =vector_table
    mov r1, #0
    ldmia r0!, {r2-r9}
    stmia r1!, {r2-r9}
    ldmia r0!, {r2-r9}
    stmia r1!, {r2-r9}
    /* IRQ and abort mode stacks, then supervisor mode for everything else */
    msr cpsr_c, #0xD2
    ldr sp, =__stack_irq_top
    msr cpsr_c, #0xD7
    ldr sp, =__stack_abt_top
    msr cpsr_c, #0xD3
    ldr sp, =__stack_svc_top
    /* clear .bss */
    ldr r0, =__bss_start__
    ldr r1, =__bss_end__
    mov r2, #0
1:  cmp r0, r1
    strlo r2, [r0], #4
    blo 1b
    bl __libc_init_array
    bl yxarm_start
2:  b 2b

thread_return_trap:
    bl yxarm_thread_returned
3:  b 3b

fault_undef:
    mov r0, #1
    b 4f
fault_swi:
    mov r0, #2
    b 4f
fault_pabt:
    mov r0, #3
    b 4f
4:  sub r1, lr, #4
    msr cpsr_c, #0xD3
    ldr sp, =__stack_isr_top
    bl yxarm_fault
5:  b 5b

/* Data abort: the aborted code's registers go into a frame on the abort
   stack (spsr, its mode's sp and lr, r0-r12, the instruction's address)
   for yxarm_data_abort, which either ends the run or carries the access
   out and updates the frame; the frame then resumes. */
data_abort_entry:
    sub lr, lr, #8
    stmfd sp!, {r0-r12, lr}
    mrs r0, spsr
    bl banked_mode
    mrs r1, cpsr
    msr cpsr_c, r2
    mov r3, sp
    mov r12, lr
    msr cpsr_c, r1
    stmfd sp!, {r0, r3, r12}
    mov r0, sp
    bl yxarm_data_abort
    ldmfd sp!, {r0, r3, r12}
    msr spsr_cxsf, r0
    bl banked_mode
    mrs r1, cpsr
    msr cpsr_c, r2
    mov sp, r3
    mov lr, r12
    msr cpsr_c, r1
    ldmfd sp!, {r0-r12, pc}^

/* r2 = the mode whose sp and lr belong to the status word in r0 (user
   registers through system mode), interrupts masked. */
banked_mode:
    and r2, r0, #0x1F
    cmp r2, #0x10
    moveq r2, #0x1F
    orr r2, r2, #0xC0
    bx lr

/* IRQ: build the thread frame on the interrupted (supervisor) stack, run
   the handlers on the interrupt stack, resume the frame yxarm_irq returns:
   the same thread's or, after a switch, another's. */
    .global irq_entry
irq_entry:
    sub lr, lr, #4
    stmfd sp!, {r0-r3}
    mov r0, lr              /* where the thread continues */
    mrs r1, spsr            /* its status word */
    mov r2, sp              /* its r0-r3 */
    add sp, sp, #16
    msr cpsr_c, #0xD3
    stmfd sp!, {r0}
    stmfd sp!, {r4-r12, lr}
    ldmia r2, {r4-r7}
    stmfd sp!, {r4-r7}
    stmfd sp!, {r1}
    mov r0, sp
    ldr sp, =__stack_isr_top
    bl yxarm_irq
    mov sp, r0
    ldmfd sp!, {r0}
    msr spsr_cxsf, r0
    ldmfd sp!, {r0-r12, lr, pc}^

/* void _yxarm_swap(int** save_sp, int* load_sp): saves the caller as a
   frame (continuing at its return address), stores its stack pointer and
   resumes the frame at load_sp. In between, on the interrupt stack (IRQ is
   masked), the stack guard moves to the thread that resumes: no write to
   the old stack follows. */
    .global _yxarm_swap
_yxarm_swap:
    stmfd sp!, {lr}
    stmfd sp!, {r0-r12, lr}
    mrs r2, cpsr
    stmfd sp!, {r2}
    str sp, [r0]
    mov r4, r1
    ldr sp, =__stack_isr_top
    bl yxarm_guard_enter
    mov sp, r4
    ldmfd sp!, {r0}
    msr spsr_cxsf, r0
    ldmfd sp!, {r0-r12, lr, pc}^

/* void _yxarm_load(int* load_sp): resumes a frame, leaving the start-up. */
    .global _yxarm_load
_yxarm_load:
    mov sp, r0
    ldmfd sp!, {r0}
    msr spsr_cxsf, r0
    ldmfd sp!, {r0-r12, lr, pc}^

/* int* _os_current_sp(void) */
    .global _os_current_sp
_os_current_sp:
    mov r0, sp
    bx lr

/* void _os_stack_copy(int* old_end, int* new_end): moves the live part of
   the running stack, [sp, old_end), to end at new_end and moves sp along. */
    .global _os_stack_copy
_os_stack_copy:
    stmfd sp!, {r0, r1, lr}
    bl yxarm_stack_moving   /* the guarded block is about to be freed */
    ldmfd sp!, {r0, r1, lr}
    sub r3, r0, sp          /* live bytes */
    sub r12, r1, r3         /* new stack pointer */
    mov r2, sp
    mov r0, r12
6:  subs r3, r3, #4
    blt 7f
    ldr r1, [r2], #4
    str r1, [r0], #4
    b 6b
7:  mov sp, r12
    bx lr
