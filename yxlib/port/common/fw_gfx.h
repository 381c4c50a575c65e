/* Test hooks of the shared blitters and glyph output. */
#ifndef FW_GFX_H
#define FW_GFX_H

#include "yxfw_gfx.h"

YX_BEGIN_C

/* A trace of every glyph record handed to the glyph output. */
void yxhost_gfx_set_glyph_trace(void (*fn)(const _BGFONT* glyph, void* ctx), void* ctx);
/* The widest vectors the blitters may use, so that every path can be
   checked on one processor: 0 the portable ones, 1 up to SSSE3, 2 (the
   default) whatever the processor has. On the console's processor any
   level above 0 takes its own line kernels (arm_gfx.h), 0 the portable
   loops. Returns the level before. */
int yxhost_gfx_limit_vectors(int level);

YX_END_C

#endif
