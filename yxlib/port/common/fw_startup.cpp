// Start-up pieces every port shares: the memory and string function tables
// the whole library calls through, and the stack sizes the start-up hands
// the kernel.
#include <string.h>

#include "yxfw_os.h"
#include "yxmem.h"
#include "yxos.h"

namespace {

// These wrappers give the C library functions the parameter types of the table, so calls through
// its pointers match the callee's real signature.
void* str_memcpy(void* d, const void* s, unsigned n) { return memcpy(d, s, n); }
unsigned char* str_strcpy(unsigned char* d, const unsigned char* s) {
    return (unsigned char*)strcpy((char*)d, (const char*)s);
}
// As with strncpy, a source of n or more characters leaves d without a terminator, and a shorter
// one is padded with zeros up to n.
unsigned char* str_strncpy(unsigned char* d, const unsigned char* s, unsigned n) {
    return (unsigned char*)strncpy((char*)d, (const char*)s, n);
}
unsigned char* str_strcat(unsigned char* d, const unsigned char* s) {
    return (unsigned char*)strcat((char*)d, (const char*)s);
}
// n limits the characters appended, not the size of d, which needs room for both strings and the
// terminator.
unsigned char* str_strncat(unsigned char* d, const unsigned char* s, unsigned n) {
    return (unsigned char*)strncat((char*)d, (const char*)s, n);
}
int str_len(const unsigned char* s) { return (int)strlen((const char*)s); }
// Trims in place, so s must be writable: "ab \r\n" goes from length 5 to 2, and an all-blank
// string becomes empty.
unsigned char* str_trim_right(unsigned char* s) {
    size_t n = strlen((char*)s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n')) s[--n] = 0;
    return s;
}

const int kStackNet = 8 * 1024;
const int kStackTimer = 4 * 1024;

}  // namespace

void _os_fill_function_tables(void) {
    // Both initialisers are positional, so their order must follow the struct declarations.
    yx_mem_func = YXMEMFUNC{gm_malloc,        gm_zi_malloc, gm_calloc,  gm_free,
                            gm_availablesize, gm_malloc_ex, gm_free_ex, gm_make_mem_part};
    yx_str_func = YXSTRFUNC{gm_memset,    str_memcpy,   str_strcpy, str_strncpy,
                            str_strcat,   str_strncat,  str_len,    gm_sprintf,
                            gm_uppercase, gm_lowercase, gm_compare, str_trim_right};
}

int _os_stack_size(int slot, int main_bytes) {
    switch (slot) {
    case H_THREAD_YXMAIN: return main_bytes;
    case H_THREAD_NET: return kStackNet;
    case H_THREAD_TMR0:
    case H_THREAD_TMR1:
    case H_THREAD_TMR2:
    case H_THREAD_TMR3: return kStackTimer;
    // Slots without a case, such as H_THREAD_SOUND, get 0.
    default: return 0;
    }
}
