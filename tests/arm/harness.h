// A small test harness for the device library on the processor: tests
// register themselves, YxMain runs them in order on the live kernel, prints
// each verdict and "N passed, M failed", and the exit status tells the host.
#pragma once

typedef void (*arm_test_fn)(void);

bool arm_register_test(const char* name, arm_test_fn fn);
void arm_check(bool ok, const char* what, const char* file, int line);
void arm_check_eq(long a, long b, const char* what, const char* file, int line);

#define ARM_TEST(name)                                                     \
    static void name(void);                                                \
    static const bool name##_registered = arm_register_test(#name, name); \
    static void name(void)

#define CHECK(c) arm_check((c), #c, __FILE__, __LINE__)
#define CHECK_EQ(a, b) arm_check_eq((long)(a), (long)(b), #a " == " #b, __FILE__, __LINE__)
