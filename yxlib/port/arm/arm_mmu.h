// The processor's memory management unit (ARMv4/v5 MMU of the ARM920T and
// of the board's ARM926): an identity map of the whole address space, a
// second window onto RAM for the data abort handler, and the stack guard of
// the running thread.
#pragma once

#include <stdint.h>

// Builds the translation tables and turns the MMU on. Called once, first
// thing of the start-up, before any thread exists.
void yxarm_mmu_init(void);

// Guards the thread whose stack block starts at bottom (slot is its kernel
// slot): the YXCFG_STACK_GUARD_BYTES below bottom become read-only, so the
// first write below the block raises a data abort. The guard of the thread
// guarded before is lifted. A null bottom only lifts it.
void yxarm_guard_arm(const void* bottom, int slot);
void yxarm_guard_disarm(void);

// The stack bottom and slot of the guarded thread (null and -1 when none).
const char* yxarm_guard_bottom(void);
int yxarm_guard_slot(void);

// True when addr lies in a page the guard has made read-only.
bool yxarm_guard_covers(uint32_t addr);

// True when [addr, addr + size) lies in RAM; ram_window(addr) is the same
// byte through the window the guard never touches.
bool yxarm_in_ram(uint32_t addr, uint32_t size);
volatile uint8_t* yxarm_ram_window(uint32_t addr);
