/* Memory of the emulated board (versatilepb, 256 MiB of RAM from 0).
 *
 *   0x00000000  vector table (copied there at reset) and its literals
 *   0x00008000  program area (to 0x07F00000): what a loader may write.
 *   0x00010000  link address of a program: text, data, .bss, the mode
 *               stacks, the C library's heap and the console heap follow
 *               one another; an FXE's 28-byte header lies just below it
 *   0x07F00000  firmware area (1 MiB): the MMU's translation tables
 *               (0x07F00000-0x07F83000); its last 64 KiB (0x07FF0000)
 *               hold the launcher's hand-over code and load plan while it
 *               places a program, and the word that brings the console
 *               back to the launcher when that program's YxMain returns
 *   0x08000000  the card image of a run, up to the end of RAM (yxarm gives
 *               the board 256 MiB; a test image run with 128 MiB has no
 *               card)
 *   0x10000000  end of RAM
 *
 * The MMU maps every address onto itself, so the program runs at the
 * addresses it is linked for; RAM is also seen at 0xA0000000 by the data
 * abort handler. */
ENTRY(_start)

__yx_card_start = 0x08000000;
__yx_card_end = 0x10000000;
__yx_program_start = 0x00008000;
__yx_program_end = 0x07F00000;
__yx_handover = 0x07FF0000;

MEMORY {
    RAM (rwx)      : ORIGIN = 0x00010000, LENGTH = 0x07EF0000
    FIRMWARE (rw)  : ORIGIN = 0x07F00000, LENGTH = 0x00100000
}
__yx_ram_end = 0x10000000;

SECTIONS {
    .text : {
        KEEP(*(.text.yxarm_reset))  /* _start at the link address: the FXE image begins there */
        *(.text*)
        *(.rodata*)
        . = ALIGN(4);
        __yx_text_end = .;
    } > RAM
    .preinit_array : {
        PROVIDE_HIDDEN(__preinit_array_start = .);
        KEEP(*(.preinit_array*))
        PROVIDE_HIDDEN(__preinit_array_end = .);
    } > RAM
    .init_array : {
        PROVIDE_HIDDEN(__init_array_start = .);
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array*))
        PROVIDE_HIDDEN(__init_array_end = .);
    } > RAM
    .fini_array : {
        PROVIDE_HIDDEN(__fini_array_start = .);
        KEEP(*(.fini_array*))
        PROVIDE_HIDDEN(__fini_array_end = .);
    } > RAM
    .ARM.exidx : { *(.ARM.exidx*) } > RAM
    .data : { *(.data*) . = ALIGN(4); } > RAM
    .bss (NOLOAD) : {
        __bss_start__ = .;
        *(.bss*)
        *(COMMON)
        . = ALIGN(8);
        __bss_end__ = .;
    } > RAM

    /* Mode stacks: IRQ entry, data aborts, the start-up (SVC) and the
       interrupt handlers. */
    .stacks (NOLOAD) : {
        . = ALIGN(8);
        . += 0x1000;  __stack_irq_top = .;
        . += 0x4000;  __stack_abt_top = .;
        . += 0x4000;  __stack_svc_top = .;
        . += 0x4000;  __stack_isr_top = .;
    } > RAM
    /* The C library's own small heap, then the console heap (64 MiB; a run
       takes what --heap asks of it, the whole region without options). */
    .heaps (NOLOAD) : {
        . = ALIGN(8);
        __libc_heap_start = .;
        . += 0x100000;
        __libc_heap_end = .;
        __yx_heap_start = .;
        . += 0x4000000;
        __yx_heap_end = .;
    } > RAM

    /* Translation tables: the first level (16 KiB, 16 KiB aligned), then
       room for a fine table (4 KiB) for each MiB of the program area; the
       start-up uses those from 0 to the console heap's last: the code's
       pages are read-only there, and the stack guard sets single pages of
       the heap. */
    .mmu (NOLOAD) : {
        . = ALIGN(0x4000);
        __yx_mmu_l1 = .;
        . += 0x4000;
        __yx_mmu_fine = .;
        . += 0x7F000;  /* 127 tables: 0x07F00000 >> 20 */
        __yx_mmu_end = .;
    } > FIRMWARE
}
