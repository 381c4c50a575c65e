/* KS C 5601 name conversion: double-byte Korean text, as the card file
 * system stores it in 8.3 names, to 16-bit Unicode. */
#include "media_internal.h"
#include "mediacode_internal.h"

YX_BEGIN_C

#define SM_NAME_UNITS 6

/* The two bytes are not checked one by one: a lead byte outside
   0xA1..0xFD falls outside the table, while a trail byte below 0xA1 counts
   back into the previous row. */
unsigned short sm_ConvertCharToUnicode(ubyte byte1, ubyte byte2) {
    const int index = ((int)byte1 - 0xA1) * KSC5601_ROW_CELLS + ((int)byte2 - 0xA1);
    if (index < 0 || index >= KSC5601_CELLS) return 0;
    const unsigned short code = p_unicode_table[index];
    return code == KSC5601_UNASSIGNED ? 0 : code;
}

/* Converts at most six characters; when six were written a 0 unit follows.
   A lead byte as the very last source byte converts with a 0 trail byte,
   so nothing past the source is read. */
int sm_ConvertStrToUnicode(unsigned short* des, const ubyte* src, int len) {
    if (len <= 0) len = (int)sm_strlen(src) + 1;
    int pos = 0;
    int units = 0;
    while (pos < len && units < SM_NAME_UNITS) {
        const ubyte b = src[pos];
        if (b & 0x80) {
            const ubyte trail = pos + 1 < len ? src[pos + 1] : 0;
            des[units++] = sm_ConvertCharToUnicode(b, trail);
            pos += 2;
        } else {
            des[units++] = b;
            pos += 1;
        }
    }
    if (units == SM_NAME_UNITS) des[units++] = 0;
    return units;
}

YX_END_C
