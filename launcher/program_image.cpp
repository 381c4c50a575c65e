// GXF: a header of four sections, the last carrying the ARM executable
// byte for byte, whose program headers say what goes where. FXE: the
// program's memory image, its data region inverted and its code region
// mixed with the data; the seven words at its start say where the regions
// belong.
#include "program_image.h"

#include <string.h>

namespace yxboot {

namespace {

uint32_t word(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t half(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

const size_t kGxfFixed = 556;  // everything but the icon and the executable
const size_t kFxeFixed = 1124;
const size_t kFxeHeaderSection = 1108;

// [lo, lo + len) inside [start, end), without wrapping.
bool inside(uint32_t lo, uint32_t len, uint32_t start, uint32_t end) {
    return lo >= start && lo <= end && len <= end - lo;
}

void copy_title(char* dst, const uint8_t* src, size_t n) {
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// The icon size I of a GXF, or -1 when the second section does not hold
// one of the two sizes the format has.
long gxf_icon_bytes(const uint8_t* head) {
    uint32_t icon = word(head + 284);
    if ((icon != 0 && icon != (uint32_t)kIconBytes) || word(head + 268) != 20 + icon) return -1;
    return (long)icon;
}

const char* add_copy(LoadPlan* plan, uint32_t dst, uint32_t src, uint32_t len, uint32_t limit) {
    if (len == 0) return nullptr;
    if (plan->copies == kMaxCopies) return "The program has too many parts";
    if ((uint64_t)dst + len > limit) return "The program is too large to load";
    for (int i = 0; i < plan->copies; ++i) {
        const LoadCopy& c = plan->copy[i];
        if (dst < c.dst + c.len && c.dst < dst + len) return "The program's parts overlap";
    }
    plan->copy[plan->copies++] = {dst, src, len};
    return nullptr;
}

bool entry_in_copies(const LoadPlan& plan) {
    for (int i = 0; i < plan.copies; ++i)
        if (plan.entry >= plan.copy[i].dst && plan.entry - plan.copy[i].dst < plan.copy[i].len) return true;
    return false;
}

// ELF32, little-endian, ARM, executable: each PT_LOAD segment's file bytes
// become one copy; what a segment has beyond them is cleared with the rest
// of the program area. A segment without file bytes in the firmware area
// is the MMU tables the program's start-up builds itself: not loaded.
// `staged` is where the ELF lies, `limit` where the staged file begins:
// nothing may be copied at or above it.
const char* plan_elf(const uint8_t* elf, uint32_t size, uint32_t staged, uint32_t limit, const ProgramArea& area,
                     LoadPlan* plan) {
    if (size < 52 || memcmp(elf, "\x7f" "ELF", 4) != 0) return "The program is not an ARM executable";
    if (elf[4] != 1 || elf[5] != 1 || half(elf + 18) != 40) return "The program is for another machine";
    if (half(elf + 16) != 2) return "The program is not an executable file";
    uint32_t phoff = word(elf + 28), phentsize = half(elf + 42), phnum = half(elf + 44);
    if (phentsize != 32 || phoff > size || (uint64_t)phnum * 32 > size - phoff) return "The program file is damaged";
    plan->entry = word(elf + 24);
    for (uint32_t i = 0; i < phnum; ++i) {
        const uint8_t* ph = elf + phoff + i * 32;
        if (word(ph) != 1) continue;  // PT_LOAD only
        uint32_t offset = word(ph + 4), vaddr = word(ph + 8), filesz = word(ph + 16), memsz = word(ph + 20);
        if (filesz > memsz || offset > size || filesz > size - offset) return "The program file is damaged";
        if (filesz == 0 && vaddr >= area.end) continue;
        if (!inside(vaddr, memsz, area.start, area.end)) return "The program lies outside the program area";
        const char* why = add_copy(plan, vaddr, staged + offset, filesz, limit);
        if (why) return why;
    }
    if (!entry_in_copies(*plan)) return "The program's entry lies outside its code";
    return nullptr;
}

}  // namespace

const char* read_gxf_info(const uint8_t* head, size_t size, ProgramInfo* info) {
    if (size < 288 || memcmp(head, "gxf ", 4) != 0) return "Not a GXF file";
    long icon = gxf_icon_bytes(head);
    if (word(head + 8) != 260 || icon < 0) return "The GXF file is damaged";
    copy_title(info->title, head + 12, kTitleBytes);
    info->has_icon = icon != 0 && half(head + 280) == 1 && size >= 288 + (size_t)icon;
    if (info->has_icon) memcpy(info->icon, head + 288, kIconBytes);
    return nullptr;
}

const char* read_fxe_info(const uint8_t* head, size_t size, ProgramInfo* info) {
    if (size < kFxeFixed || memcmp(head, "fxe ", 4) != 0) return "Not an FXE file";
    if (word(head + 8) != kFxeHeaderSection) return "The FXE file is damaged";
    copy_title(info->title, head + 12, 31);  // 32 bytes, the last a terminating zero
    info->has_icon = true;
    memcpy(info->icon, head + 92, kIconBytes);
    return nullptr;
}

const char* plan_gxf(const uint8_t* file, size_t size, uint32_t staged, const ProgramArea& area, LoadPlan* plan) {
    *plan = LoadPlan{};
    ProgramInfo info;
    const char* why = read_gxf_info(file, size, &info);
    if (why) return why;
    if (size < kGxfFixed || word(file + 4) != size - 8) return "The GXF file is truncated or damaged";
    size_t icon = (size_t)gxf_icon_bytes(file);
    if (size < kGxfFixed + icon || word(file + 288 + icon) != 260) return "The GXF file is damaged";
    uint32_t length = word(file + 552 + icon);
    if (word(file + 548 + icon) != length + 8 || length != size - kGxfFixed - icon)
        return "The GXF file is truncated or damaged";
    uint32_t elf_at = (uint32_t)(kGxfFixed + icon);
    return plan_elf(file + elf_at, length, staged + elf_at, staged, area, plan);
}

const char* plan_fxe(uint8_t* file, size_t size, uint32_t staged, const ProgramArea& area, LoadPlan* plan) {
    *plan = LoadPlan{};
    ProgramInfo info;
    const char* why = read_fxe_info(file, size, &info);
    if (why) return why;
    uint32_t lc = word(file + kFxeFixed - 8), ld = word(file + kFxeFixed - 4);
    if (word(file + 4) != size || lc > size || ld > size - lc || kFxeFixed + lc + ld != size)
        return "The FXE file is truncated or damaged";
    if (ld == 0 || lc < 28) return "The FXE file holds no program";
    uint8_t* data = file + kFxeFixed;
    uint8_t* code = data + ld;
    for (uint32_t i = 0, j = 0; i < lc; ++i) {  // data bytes before their inversion
        code[i] ^= (uint8_t)~data[j];
        if (++j == ld) j = 0;
    }
    for (uint32_t k = 0; k < ld; ++k) data[k] = (uint8_t)~data[k];
    uint32_t w[7];
    for (int i = 0; i < 7; ++i) w[i] = word(code + 4 * i);
    // w1 load address of the code region, w2 its end, w3 start of the data
    // region, w4 start of the zero-initialised data, w5 end of the data
    // region, w6 end of the zero-initialised data.
    if (w[2] - w[1] != lc || w[5] - w[3] != ld || w[3] < w[2] || w[4] < w[5] || w[6] < w[4])
        return "The FXE file's regions do not match its header";
    if (!inside(w[1], lc, area.start, area.end) || !inside(w[3], w[6] - w[3], area.start, area.end))
        return "The program lies outside the program area";
    plan->entry = w[1];
    if ((why = add_copy(plan, w[1], staged + kFxeFixed + ld, lc, staged))) return why;
    return add_copy(plan, w[3], staged + kFxeFixed, ld, staged);
}

int plan_zero_fills(const LoadPlan& plan, const ProgramArea& area, LoadZero* out) {
    int order[kMaxCopies];
    for (int i = 0; i < plan.copies; ++i) order[i] = i;
    for (int i = 1; i < plan.copies; ++i)  // a handful of parts: insertion sort
        for (int j = i; j > 0 && plan.copy[order[j]].dst < plan.copy[order[j - 1]].dst; --j) {
            int t = order[j];
            order[j] = order[j - 1];
            order[j - 1] = t;
        }
    int n = 0;
    uint32_t at = area.start;
    for (int i = 0; i < plan.copies; ++i) {
        const LoadCopy& c = plan.copy[order[i]];
        if (c.dst > at) out[n++] = {at, c.dst - at};
        at = c.dst + c.len;
    }
    if (area.end > at) out[n++] = {at, area.end - at};
    return n;
}

}  // namespace yxboot
