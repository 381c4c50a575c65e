// A booted library with the network options cleared and the stack's memory
// on the C library, so it outlives each test's console heap. Needs only
// yxlib.h, so tests that include lwIP's headers can use it too.
#pragma once

#include <cstdlib>
#include <cstring>

#include "test_machine.h"
#include "yxlib.h"

inline void net_boot_on_c_library() {
    yxtest_boot_library();
    std::memset(&yx_comm_opt, 0, sizeof yx_comm_opt);
    std::memset(&yx_inet_opt, 0, sizeof yx_inet_opt);
    yx_comm_mem.malloc = [](unsigned n) { return std::malloc(n); };
    yx_comm_mem.free = [](void* p) { std::free(p); };
}
