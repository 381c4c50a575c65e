/* The KS C 5601 table of the name conversion. */
#ifndef MEDIACODE_INTERNAL_H
#define MEDIACODE_INTERNAL_H

#include "yxtypes.h"

YX_BEGIN_C

/* 93 rows of 94 cells, and the 0 after the last row. */
#define KSC5601_ROW_CELLS 94
#define KSC5601_CELLS 8742
#define KSC5601_TABLE_SIZE (KSC5601_CELLS + 1)
#define KSC5601_UNASSIGNED 0xFFFF

extern const unsigned short tabksc5601[KSC5601_TABLE_SIZE];
extern const unsigned short* p_unicode_table;

YX_END_C

#endif
