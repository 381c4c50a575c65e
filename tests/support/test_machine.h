// Test support: a fresh virtual console per test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "yxhost.h"

// Boots a fresh deterministic machine whose YxMain runs fn(arg). Nothing
// runs until yxhost_run_ticks(). A null fn makes YxMain return at once.
void yxtest_boot(void (*fn)(void*), void* arg = nullptr, const yxhost_config* cfg = nullptr);

// Boots heap and function tables only: library calls made from the test
// thread work at once (resource locks stay inert until a first run).
void yxtest_boot_library(size_t heap_bytes = 0);
