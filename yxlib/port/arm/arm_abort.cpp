// The data abort handler: tells a stack overflow from a write that only
// shares a guarded page with it, and carries the latter out.
//
// The guard makes the pages below the running thread's stack block
// read-only (arm_mmu.cpp). Those pages also hold the block's heap header
// and whatever the heap placed below it, and the lowest page may hold the
// bottom of the stack itself. A write there is an overflow when it lies
// below the block and goes through the stack pointer, or when the stack
// pointer has already left the block. Any other write is performed here,
// through the RAM window, and the thread resumes behind the instruction.
#include <stdint.h>
#include <stdio.h>

#include "arm_board.h"
#include "arm_mmu.h"
#include "arm_port.h"
#include "run_status.h"

namespace {

// The frame start.S builds on the abort stack.
struct AbortFrame {
    uint32_t spsr;
    uint32_t sp, lr;  // of the mode that took the abort
    uint32_t r[13];
    uint32_t pc;  // the instruction that aborted
};

const uint32_t kThumbBit = 1u << 5;
const uint32_t kFsrPagePermission = 0xF;

uint32_t fault_address() {
    uint32_t v;
    asm volatile("mrc p15, 0, %0, c6, c0, 0" : "=r"(v));
    return v;
}

uint32_t fault_status() {
    uint32_t v;
    asm volatile("mrc p15, 0, %0, c5, c0, 0" : "=r"(v));
    return v & 0xF;
}

// ---- registers and memory of the aborted code -------------------------------

bool thumb(const AbortFrame* f) { return (f->spsr & kThumbBit) != 0; }

uint32_t* reg(AbortFrame* f, int n) {
    if (n < 13) return &f->r[n];
    return n == 13 ? &f->sp : &f->lr;
}

// A register as the instruction reads it: pc is 8 (ARM) or 4 (Thumb) ahead.
uint32_t get(AbortFrame* f, int n) {
    if (n == 15) return f->pc + (thumb(f) ? 4 : 8);
    return *reg(f, n);
}

volatile uint8_t* at(uint32_t addr, uint32_t size) {
    return yxarm_in_ram(addr, size) ? yxarm_ram_window(addr) : (volatile uint8_t*)addr;
}

uint32_t load(uint32_t addr, int size) {
    if (size == 4) return *(volatile uint32_t*)at(addr, 4);
    return *at(addr, 1);
}

void store(uint32_t addr, uint32_t v, int size) {
    if (size == 4)
        *(volatile uint32_t*)at(addr, 4) = v;
    else if (size == 2)
        *(volatile uint16_t*)at(addr, 2) = (uint16_t)v;
    else
        *at(addr, 1) = (uint8_t)v;
}

// ---- the store an instruction makes -----------------------------------------

// The guard is read-only, so only writes abort: the stores of both
// instruction sets and the swap, decoded into one form.
struct Store {
    enum Kind { kSingle, kBlock, kSwap } kind = kSingle;
    int size = 4;       // single and swap: 1, 2 or 4 bytes
    int rd = 0;         // single: the register stored; swap: the one loaded
    int rm = 0;         // swap: the register stored
    unsigned regs = 0;  // block: the register list
    int rn = 0;         // base register
    uint32_t addr = 0;  // lowest address written
    bool writeback = false;
    uint32_t new_base = 0;
};

uint32_t shifted_register(AbortFrame* f, uint32_t insn) {
    uint32_t v = get(f, (int)(insn & 15));
    unsigned amount = (insn >> 7) & 31;
    switch ((insn >> 5) & 3) {
    case 0:
        return v << amount;
    case 1:
        return amount ? v >> amount : 0;
    case 2:
        return (uint32_t)((int32_t)v >> (amount ? amount : 31));
    default:
        if (!amount) return ((f->spsr >> 29) & 1u) << 31 | v >> 1;  // RRX
        return v >> amount | v << (32 - amount);
    }
}

void set_block(Store* t, uint32_t base, bool up, bool before, bool writeback) {
    uint32_t bytes = 4u * (uint32_t)__builtin_popcount(t->regs);
    t->kind = Store::kBlock;
    if (up)
        t->addr = before ? base + 4 : base;
    else
        t->addr = before ? base - bytes : base - bytes + 4;
    t->writeback = writeback;
    t->new_base = up ? base + bytes : base - bytes;
}

bool decode_arm(AbortFrame* f, uint32_t insn, Store* t) {
    bool p = insn >> 24 & 1, u = insn >> 23 & 1, w = insn >> 21 & 1, load = insn >> 20 & 1;
    t->rn = (int)(insn >> 16 & 15);
    t->rd = (int)(insn >> 12 & 15);
    uint32_t base = get(f, t->rn);
    uint32_t offset;
    if ((insn & 0x0FB00FF0) == 0x01000090) {  // SWP, SWPB
        t->kind = Store::kSwap;
        t->size = insn >> 22 & 1 ? 1 : 4;
        t->rm = (int)(insn & 15);
        t->addr = base;
        return true;
    }
    if (load) return false;
    if ((insn & 0x0C000000) == 0x04000000) {  // STR, STRB
        if ((insn & 0x02000010) == 0x02000010) return false;
        t->size = insn >> 22 & 1 ? 1 : 4;
        offset = insn >> 25 & 1 ? shifted_register(f, insn) : insn & 0xFFF;
    } else if ((insn & 0x0E0000F0) == 0x000000B0) {  // STRH
        t->size = 2;
        offset = insn >> 22 & 1 ? (insn >> 4 & 0xF0) | (insn & 0xF) : get(f, (int)(insn & 15));
    } else if ((insn & 0x0E000000) == 0x08000000) {  // STM
        if (insn >> 22 & 1) return false;  // user registers
        t->regs = insn & 0xFFFF;
        if (!t->regs) return false;
        set_block(t, base, u, p, w);
        return true;
    } else {
        return false;
    }
    uint32_t moved = u ? base + offset : base - offset;
    t->addr = p ? moved : base;
    t->writeback = !p || w;
    t->new_base = moved;
    return true;
}

bool decode_thumb(AbortFrame* f, uint32_t h, Store* t) {
    int lo3 = (int)(h & 7), mid3 = (int)(h >> 3 & 7);
    uint32_t imm5 = h >> 6 & 31;
    t->rd = lo3;
    t->rn = mid3;
    switch (h >> 9) {
    case 0x28:  // STR, STRH, STRB with a register offset
    case 0x29:
    case 0x2A:
        t->size = (h >> 9) == 0x28 ? 4 : (h >> 9) == 0x29 ? 2 : 1;
        t->addr = get(f, mid3) + get(f, (int)(h >> 6 & 7));
        return true;
    default:
        break;
    }
    switch (h >> 11) {
    case 0x0C:  // STR, STRB with a 5-bit offset
    case 0x0E:
        t->size = h >> 12 & 1 ? 1 : 4;
        t->addr = get(f, mid3) + imm5 * (uint32_t)t->size;
        return true;
    case 0x10:  // STRH
        t->size = 2;
        t->addr = get(f, mid3) + imm5 * 2;
        return true;
    case 0x12:  // STR sp-relative
        t->rd = (int)(h >> 8 & 7);
        t->rn = 13;
        t->addr = get(f, 13) + (h & 0xFF) * 4;
        return true;
    case 0x16:  // PUSH (STMDB sp!)
        if ((h & 0x0600) != 0x0400) return false;
        t->rn = 13;
        t->regs = (h & 0xFF) | (h >> 8 & 1 ? 1u << 14 : 0u);
        set_block(t, get(f, 13), false, true, true);
        return true;
    case 0x18:  // STMIA
        t->rn = (int)(h >> 8 & 7);
        t->regs = h & 0xFF;
        if (!t->regs) return false;
        set_block(t, get(f, t->rn), true, false, true);
        return true;
    default:
        return false;
    }
}

bool decode(AbortFrame* f, Store* t) {
    if (thumb(f)) return decode_thumb(f, *(const volatile uint16_t*)f->pc, t);
    return decode_arm(f, *(const volatile uint32_t*)f->pc, t);
}

// Carries the store out, the base register's write-back included; the
// thread resumes behind the instruction. A stored base register is stored
// with its value from before the write-back.
void perform(AbortFrame* f, const Store& t) {
    uint32_t old_base = get(f, t.rn);
    if (t.writeback) *reg(f, t.rn) = t.new_base;
    if (t.kind == Store::kSingle) {
        store(t.addr, t.rd == t.rn ? old_base : get(f, t.rd), t.size);
    } else if (t.kind == Store::kSwap) {
        uint32_t v = load(t.addr, t.size);
        store(t.addr, get(f, t.rm), t.size);
        *reg(f, t.rd) = v;
    } else {
        uint32_t a = t.addr;
        for (int n = 0; n < 16; ++n) {
            if (!(t.regs >> n & 1)) continue;
            store(a, n == t.rn ? old_base : get(f, n), 4);
            a += 4;
        }
    }
    f->pc += thumb(f) ? 2 : 4;
}

[[noreturn]] void real_fault(const AbortFrame* f, uint32_t address) {
    printf("yxarm: data abort at 0x%08x (address 0x%08x)\n", (unsigned)f->pc, (unsigned)address);
    fflush(stdout);
    yxarm_exit(YXRUN_EXIT_FAILED);
}

}  // namespace

// Called by the data abort entry of start.S; returns when the aborted
// instruction has been carried out, with the frame updated.
extern "C" void yxarm_data_abort(AbortFrame* f) {
    uint32_t address = fault_address();
    const char* bottom = yxarm_guard_bottom();
    // Whatever stopped it, a thread whose stack pointer has left its block
    // has run over its stack.
    if (bottom && f->sp < (uint32_t)bottom) yxarm_stack_overflow(yxarm_guard_slot());
    if (fault_status() != kFsrPagePermission || !yxarm_guard_covers(address)) real_fault(f, address);
    Store t;
    if (!decode(f, &t)) real_fault(f, address);
    if (t.rn == 13 && t.addr < (uint32_t)bottom) yxarm_stack_overflow(yxarm_guard_slot());
    perform(f, t);
}
