/* Common types and constants of the YX40 device library. */
#ifndef YXTYPES_H
#define YXTYPES_H

/* Wrap the declarations of a header, so C++ sources link to the C names. */
#ifdef __cplusplus
#define YX_BEGIN_C extern "C" { /* opens the C declarations */
#define YX_END_C } /* closes them */
#else
#define YX_BEGIN_C
#define YX_END_C
#endif

/* Integer type names of the kit. ushort and ulong have the same definition
   as the C library's, so both headers may be included together. */
typedef signed char byte;
typedef unsigned char ubyte;
typedef unsigned char uchar;
typedef short word;
typedef unsigned short uword;
typedef unsigned short ushort;
typedef int dword;
typedef unsigned int udword;
typedef unsigned long ulong;

/* The null pointer, for sources that include no C library header. */
#ifndef NULL
#ifdef __cplusplus
#define NULL nullptr
#else
#define NULL ((void*)0)
#endif
#endif

/* Screen and path sizes. */
#define YXC_LCD_WIDTH 320 /* logical screen width in pixels */
#define YXC_LCD_HEIGHT 240 /* logical screen height in pixels */
#define YXC_LCD_PHYSICAL_W 240 /* the panel as mounted, turned against the logical screen */
#define YXC_LCD_PHYSICAL_H 320 /* the panel as mounted */
#define MAX_PATH_NAME_LEN 256 /* bytes of a card path, its NUL included */

typedef struct tagYXRECT {
    int left;
    int top;
    int right;
    int bottom;
} YXRECT;

typedef struct tagYXPOINT {
    int X;
    int Y;
} YXPOINT;

#endif
