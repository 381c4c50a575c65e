// Stores of the Thumb instruction set for the stack guard test: this file
// is compiled as Thumb code (tests/arm/CMakeLists.txt).
#include <stdint.h>

void store_forms_thumb(unsigned char* p) {
    for (int i = 0; i < 64; ++i) p[i] = (unsigned char)(i * 3 + 1);
    for (int i = 0; i < 32; ++i) ((volatile uint16_t*)(p + 64))[i] = (uint16_t)(i * 77);
    for (int i = 0; i < 32; ++i) ((volatile uint32_t*)(p + 128))[i] = (uint32_t)i * 0x10203u;
    for (int i = 0; i < 64; ++i) ((volatile uint32_t*)(p + 256))[i] = ((volatile uint32_t*)p)[i & 15];
    asm volatile("stmia %0!, {%1, %2}" : "+l"(p) : "l"(0xAAAA5555u), "l"(0x5555AAAAu) : "memory");
    asm volatile("str %1, [%0, %2]" : : "l"(p), "l"(0x600DF00Du), "l"(8) : "memory");
}
