/* Card file system, names: the form of a path, the 8.3 form of a name,
 * and the 32-byte directory entry. Nothing here touches the card. */
#include "mediafat_internal.h"

// Converts between the text form of names and paths and the bytes of a FAT directory, in buffers
// the caller supplies. An 11-byte padded name and an sFILE_STAT go into sm_EncodeEntry;
// sm_DecodeEntry gives back only the stat, and sm_FATNameToString turns the name into text. 16-bit
// fields pass through put16 and get16, low byte first, so the layout does not depend on the
// processor. No state is kept between calls.
static ubyte upper(ubyte c) { return c >= 'a' && c <= 'z' ? (ubyte)(c - 'a' + 'A') : c; }

// Needs 12 bytes of output: 11 padded with spaces and a terminator. Returns 1 when the name had to
// be shortened, else 0. The last dot splits base from extension, so "a.b.txt" loses its inner dot
// and becomes "AB~1" with "TXT".
int sm_ConvertToFATName(const char* p_name, ubyte* p_short_name) {
    const ubyte* name = (const ubyte*)p_name;
    sm_memset(p_short_name, ' ', 11);
    p_short_name[11] = 0;
    udword len = sm_cstrlen(p_name);
    if ((len == 1 && name[0] == '.') || (len == 2 && name[0] == '.' && name[1] == '.')) {
        sm_memcpy(p_short_name, name, len);
        return 0;
    }
    int changed = 0;
    udword dot = len;
    for (udword i = 0; i < len; i++)
        if (name[i] == '.') dot = i;

    if (dot < len) {
        udword n = 0;
        for (udword i = dot + 1; i < len; i++) {
            if (name[i] == ' ') {
                changed = 1;
                continue;
            }
            if (n == 3) {
                changed = 1;
                break;
            }
            p_short_name[8 + n++] = upper(name[i]);
        }
    }

    ubyte base[8];
    udword kept = 0;
    for (udword i = 0; i < dot; i++) {
        if (name[i] == ' ' || name[i] == '.') {
            changed = 1;
            continue;
        }
        if (kept < 8) base[kept++] = upper(name[i]);
    }
    if (dot <= 8 && !changed) {
        sm_memcpy(p_short_name, base, kept);
        return 0;
    }

    /* Shortened: at most six base bytes, never half a double-byte
       character, then "~1". */
    if (kept > 6) kept = 6;
    // Counts the run of high bytes at the end of the base; an odd run means the cut fell inside a
    // pair. Three letters and two double-byte characters, cut to 6, end in 3 high bytes, so 5 are
    // kept.
    udword high = 0;
    while (high < kept && base[kept - 1 - high] >= 0x80) high++;
    if (high & 1) kept--;
    sm_memcpy(p_short_name, base, kept);
    p_short_name[kept] = '~';
    p_short_name[kept + 1] = '1';
    return 1;
}

// One trailing backslash is ignored, so "yx:\DIR\" gives "DIR". The output needs MAX_FILE_NAME_LEN
// + 1 bytes.
ERR_CODE sm_ExtractLastName(const char* p_name, char* p_last_name) {
    udword len = sm_cstrlen(p_name);
    if (len > 0 && p_name[len - 1] == '\\') len--;
    udword start = len;
    while (start > 0 && p_name[start - 1] != '\\') start--;
    if (len - start > MAX_FILE_NAME_LEN) return ERR_INVALID_PARAM;
    sm_memcpy(p_last_name, p_name + start, len - start);
    p_last_name[len - start] = '\0';
    return SM_OK;
}

int smIsCardNameChar(ubyte c) {
    if (c <= ' ' || c >= 0x7F || c == '.') return 0;
    static const char forbidden[] = "\"*+,/:;<=>?[\\]|";
    for (udword i = 0; forbidden[i] != '\0'; i++)
        if ((ubyte)forbidden[i] == c) return 0;
    return 1;
}

int smCardDoubleByte(const ubyte* p, udword left) {
    if (left < 2 || p[0] < 0xA1 || p[0] > 0xFD || p[1] < 0xA1 || p[1] > 0xFE) return 0;
    return sm_ConvertCharToUnicode(p[0], p[1]) != 0 ? 2 : 0;
}

/* One part of a name (base or extension): legal characters only. */
static int card_name_part(const ubyte* p, udword len) {
    udword i = 0;
    while (i < len) {
        if (p[i] < 0x80) {
            if (p[i] == '.') return CARD_NAME_DOT;
            if (!smIsCardNameChar(p[i])) return CARD_NAME_CHAR;
            i++;
            continue;
        }
        const int n = smCardDoubleByte(p + i, len - i);
        if (n == 0) return CARD_NAME_DOUBLE;
        i += (udword)n;
    }
    return CARD_NAME_OK;
}

int smCheckCardName(const char* p_name, udword len) {
    const ubyte* name = (const ubyte*)p_name;
    udword dot = 0;
    while (dot < len && name[dot] != '.') dot++;
    if (dot == 0) return len == 0 ? CARD_NAME_EMPTY : CARD_NAME_DOT;
    const udword ext = dot < len ? len - dot - 1 : 0;
    if (dot < len && ext == 0) return CARD_NAME_DOT;
    /* The characters first: a double byte cut by the limit is a wrong
       character, not a long name. */
    int verdict = card_name_part(name, dot);
    if (verdict == CARD_NAME_OK && dot < len) verdict = card_name_part(name + dot + 1, ext);
    if (verdict != CARD_NAME_OK) return verdict;
    if (dot > 8 || ext > 3) return CARD_NAME_LONG;
    return CARD_NAME_OK;
}

/* One component: 1..12 bytes, no space, each '.' at index 8 or lower with
   at most three bytes after it. Single-byte characters must be ones FAT
   allows in a short name (the card name rule); bytes of 0x80 and above
   pass, as parts of double-byte names. */
static int component_ok(const char* p, udword len) {
    if (len == 0 || len > MAX_FILE_NAME_LEN) return 0;
    /* "." and ".." name directories; any other name needs a base. */
    if (p[0] == '.') return len == 1 || (len == 2 && p[1] == '.');
    for (udword i = 0; i < len; i++) {
        ubyte c = (ubyte)p[i];
        if (c == '.') {
            if (i > 8 || len - i - 1 > 3) return 0;
            continue;
        }
        if (c < 0x80 && !smIsCardNameChar(c)) return 0;
    }
    return 1;
}

// Returns the index of the first component, or -1 when the form is wrong. "yx:\" alone passes and
// returns 4, its own length, as there is no component to check.
int sm_CheckPathForm(const char* p_path) {
    udword colon = 0;
    while (colon <= MAX_DRIVE_NAME_LEN && p_path[colon] != '\0' && p_path[colon] != ':') colon++;
    // The tests run in this order so that no byte after the terminator is read.
    if (colon > MAX_DRIVE_NAME_LEN || p_path[colon] != ':' || p_path[colon + 1] != '\\') return -1;
    udword start = colon + 2;
    udword len = sm_cstrlen(p_path);
    if (len >= MAX_PATH_NAME_LEN) return -1;
    udword end = len;
    if (end > start && p_path[end - 1] == '\\') end--;
    udword i = start;
    while (i < end) {
        udword j = i;
        while (j < end && p_path[j] != '\\') j++;
        if (!component_ok(p_path + i, j - i)) return -1;
        i = j + 1;
    }
    return (int)start;
}

// Drops the padding, and the dot too when the extension is blank. The output may take 13 bytes: 8,
// the dot, 3 and the terminator.
void sm_FATNameToString(const ubyte* p_fat_name, char* p_out) {
    udword n = 8;
    while (n > 0 && p_fat_name[n - 1] == ' ') n--;
    sm_memcpy(p_out, p_fat_name, n);
    udword e = 3;
    while (e > 0 && p_fat_name[8 + e - 1] == ' ') e--;
    if (e > 0) {
        p_out[n++] = '.';
        sm_memcpy(p_out + n, p_fat_name + 8, e);
        n += e;
    }
    p_out[n] = '\0';
}

static void put16(ubyte* p, udword v) {
    p[0] = (ubyte)v;
    p[1] = (ubyte)(v >> 8);
}

static udword get16(const ubyte* p) { return (udword)p[0] | (udword)p[1] << 8; }

void sm_SetEntryTime(ubyte* p_entry, const sTIME* t) {
    // Seconds are stored halved to fit five bits: 13:45:31 packs to 0x6DAF and reads back as
    // 13:45:30.
    put16(p_entry + 22, (udword)t->hour << 11 | (udword)(t->min & 0x3F) << 5 | (t->sec / 2 & 0x1F));
    // Seven bits hold the years 1980 to 2107; an earlier year is stored as 1980.
    udword year = t->year >= 1980 ? t->year - 1980 : 0;
    put16(p_entry + 24, (year & 0x7F) << 9 | (udword)(t->month & 0x0F) << 5 | (t->day & 0x1F));
}

void sm_EncodeEntry(ubyte* p_entry, const ubyte* p_fat_name, const sFILE_STAT* p_stat) {
    // Clearing first leaves bytes 12 to 21, which nothing below sets, at zero.
    sm_memset(p_entry, 0, DIR_ENTRY_SIZE);
    sm_memcpy(p_entry, p_fat_name, 11);
    /* A name whose first byte is 0xE5 (a KS C 5601 lead byte) is stored
       as 0x05, or the entry would read as deleted. */
    if (p_entry[0] == ENTRY_DELETED) p_entry[0] = 0x05;
    p_entry[11] = (ubyte)p_stat->attr;
    sm_SetEntryTime(p_entry, &p_stat->time);
    put16(p_entry + 26, p_stat->cluster);
    // The size is split into two halves, low one first: 0x12345 stores 0x2345 here and 1 at offset
    // 30.
    put16(p_entry + 28, p_stat->size & 0xFFFF);
    put16(p_entry + 30, p_stat->size >> 16);
}

udword sm_EntryCluster(const ubyte* p_entry) { return get16(p_entry + 26); }
udword sm_EntrySize(const ubyte* p_entry) { return get16(p_entry + 28) | get16(p_entry + 30) << 16; }

void sm_DecodeEntry(const ubyte* p_entry, sFILE_STAT* p_stat) {
    udword time = get16(p_entry + 22), date = get16(p_entry + 24);
    p_stat->attr = p_entry[11];
    p_stat->cluster = sm_EntryCluster(p_entry);
    p_stat->size = sm_EntrySize(p_entry);
    p_stat->time.year = (unsigned short)(1980 + (date >> 9));
    p_stat->time.month = (ubyte)(date >> 5 & 0x0F);
    p_stat->time.day = (ubyte)(date & 0x1F);
    p_stat->time.hour = (ubyte)(time >> 11);
    p_stat->time.min = (ubyte)(time >> 5 & 0x3F);
    p_stat->time.sec = (ubyte)(2 * (time & 0x1F));
    p_stat->time.msec = 0;
}
