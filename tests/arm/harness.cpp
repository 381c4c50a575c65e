/*
 * Keeps a table that static initialisers fill before YxMain walks it, and turns the failures
 * counted during each test into its verdict and the exit status.
 */
#include "harness.h"

#include <stdio.h>

#include "arm_port.h"
#include "yxos.h"

namespace {

struct Test {
    const char* name;
    arm_test_fn fn;
};
Test s_tests[64];
// Constant-initialised, so registrations from other files' static initialisers find a valid count
// in whatever order they run.
int s_count = 0;
int s_failures_in_test = 0;

}  // namespace

bool arm_register_test(const char* name, arm_test_fn fn) {
    if (s_count < 64) s_tests[s_count++] = Test{name, fn};
    return true;
}

void arm_check(bool ok, const char* what, const char* file, int line) {
    if (ok) return;
    // Only counts, so the test runs on: three failed checks print three lines but make one failed
    // test.
    ++s_failures_in_test;
    printf("  %s:%d: check failed: %s\n", file, line, what);
}

void arm_check_eq(long a, long b, const char* what, const char* file, int line) {
    if (a == b) return;
    ++s_failures_in_test;
    printf("  %s:%d: check failed: %s (%ld vs %ld)\n", file, line, what, a, b);
}

void YxMain(void*) {
    int passed = 0, failed = 0;
    for (int i = 0; i < s_count; ++i) {
        s_failures_in_test = 0;
        s_tests[i].fn();
        printf("%s %s\n", s_failures_in_test ? "FAILED" : "ok    ", s_tests[i].name);
        if (s_failures_in_test)
            ++failed;
        else
            ++passed;
    }
    printf("%d passed, %d failed\n", passed, failed);
    yxarm_set_exit_status(failed ? 1 : 0);
}
