/* Memory of the emulated board (versatilepb, 256 MiB of RAM from 0): the
   program is loaded at 0x10000; the vector table is copied to 0 at reset.
   The upper 128 MiB hold the card image of a run (yxarm gives the board
   256 MiB; a test image run with 128 MiB has no card). */
ENTRY(_start)

__yx_card_start = 0x08000000;
__yx_card_end = 0x10000000;

MEMORY {
    RAM (rwx) : ORIGIN = 0x00010000, LENGTH = 0x07FF0000
}

SECTIONS {
    .text : {
        KEEP(*(.text.start))
        *(.text*)
        *(.rodata*)
        . = ALIGN(4);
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

    /* Mode stacks: IRQ entry, the start-up (SVC) and interrupt handlers. */
    .stacks (NOLOAD) : {
        . = ALIGN(8);
        . += 0x1000;  __stack_irq_top = .;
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
}
