// Test support: every test gets a freshly booted machine whose YxMain is a
// function the test chooses.
#include "test_machine.h"

#include <cstdio>
#include <cstdlib>

#include "yxos.h"

namespace {
void (*s_main_fn)(void*) = nullptr;
void* s_main_arg = nullptr;
}  // namespace

extern "C" void YxMain(void*) {
    if (s_main_fn) s_main_fn(s_main_arg);
}

void yxtest_boot(void (*fn)(void*), void* arg, const yxhost_config* cfg) {
    s_main_fn = fn;
    s_main_arg = arg;
    yxhost_config def{};
    if (yxhost_boot(cfg ? cfg : &def) != 0) {
        std::fprintf(stderr, "test machine failed to boot\n");
        std::abort();
    }
}

void yxtest_boot_library(size_t heap_bytes) {
    yxhost_config cfg{};
    cfg.heap_bytes = heap_bytes;
    yxtest_boot(nullptr, nullptr, &cfg);
}
