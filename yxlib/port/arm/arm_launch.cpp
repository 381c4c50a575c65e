// The launcher's hand-over to a program it placed in the program area.
#include "arm_launch.h"

#include <string.h>

#include "arm_board.h"
#include "arm_port.h"
#include "arm_run.h"

extern "C" char __yx_program_start[], __yx_program_end[], __yx_handover[];
extern "C" char yxarm_handover_begin[], yxarm_handover_end[];

namespace {

// The firmware area's last 64 KiB: the come-back word, the hand-over code,
// the plan. The program's start-up builds its MMU tables below and never
// writes here.
const uint32_t kComeBackMagic = 0x4E4C5859u;  // "YXLN"
const uint32_t kCodeOffset = 16, kPlanOffset = 1024;

volatile uint32_t* come_back_word() { return (volatile uint32_t*)__yx_handover; }

// The plan in the flat form the hand-over code walks.
uint32_t* put_plan(uint32_t* w, const YxArmImage& image) {
    *w++ = image.entry;
    *w++ = (uint32_t)image.copies;
    for (int i = 0; i < image.copies; ++i) {
        *w++ = image.copy[i].dst;
        *w++ = image.copy[i].src;
        *w++ = image.copy[i].len;
    }
    *w++ = (uint32_t)image.zeros;
    for (int i = 0; i < image.zeros; ++i) {
        *w++ = image.zero[i].dst;
        *w++ = image.zero[i].len;
    }
    return w;
}

}  // namespace

uint32_t yxarm_program_area_start(void) { return (uint32_t)(uintptr_t)__yx_program_start; }
uint32_t yxarm_program_area_end(void) { return (uint32_t)(uintptr_t)__yx_program_end; }

bool yxarm_back_to_launcher(void) { return *come_back_word() == kComeBackMagic; }

void yxarm_start_image(const YxArmImage& image, bool come_back) {
    asm volatile("msr cpsr_c, #0xD3" ::: "memory");
    yxarm_board_quiet();
    char* code = __yx_handover + kCodeOffset;
    size_t code_size = (size_t)(yxarm_handover_end - yxarm_handover_begin);
    static_assert(kCodeOffset + 512 <= kPlanOffset, "the hand-over code has its room");
    memcpy(code, yxarm_handover_begin, code_size);
    uint32_t* plan = (uint32_t*)(__yx_handover + kPlanOffset);
    put_plan(plan, image);
    *come_back_word() = come_back ? kComeBackMagic : 0;
    // The copied code is fetched as instructions: drain the write buffer
    // and drop the instruction cache before the jump.
    asm volatile("mov r0, #0\n\tmcr p15, 0, r0, c7, c10, 4\n\tmcr p15, 0, r0, c7, c5, 0" ::: "r0", "memory");
    auto enter = (void (*)(uint32_t*))(uintptr_t)code;
    enter(plan);
    for (;;) {
    }
}

const char* yxarm_boot_request(void) { return yxarm_run().boot; }
const char* yxarm_install_request(void) { return yxarm_run().install; }
void yxarm_launcher_status(int status) { yxarm_set_exit_status(status); }
