/* Compiler and platform glue of the YX40 lwIP build: fixed-width types
   from the C library, no printf (diagnostics go to a hook), asserts to a
   hook of the program that links the stack. */
#ifndef YX_LWIP_ARCH_CC_H
#define YX_LWIP_ARCH_CC_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "yxlwip_hooks.h"

#define LWIP_NO_STDINT_H 0
#define LWIP_NO_INTTYPES_H 1
#define LWIP_NO_LIMITS_H 0
#define LWIP_NO_CTYPE_H 0

/* printf formats for diagnostics; the hook never expands them. */
#define X8_F "02x"
#define U16_F "hu"
#define S16_F "hd"
#define X16_F "hx"
#define U32_F "u"
#define S32_F "d"
#define X32_F "x"
#define SZT_F "u"

#define LWIP_PLATFORM_DIAG(x) do { } while (0)
#define LWIP_PLATFORM_ASSERT(x) yxlwip_assert(x, __FILE__, __LINE__)

#ifndef BYTE_ORDER
#define BYTE_ORDER LITTLE_ENDIAN
#endif

#endif
