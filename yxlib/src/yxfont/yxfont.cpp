/* Font state and text metrics. The metrics measure a text the way the text
   output lays it out. */
#include "yxfont.h"

#include "yxfont/yxfont_internal.h"

// Holds one global font description and two glyph-data pointers, and measures strings against the
// description. YxFontInit must run before the metrics are useful, since it turns the caller's
// percentage gaps into the distances they add. The measuring walks take two bytes for a wide
// character and stop at the terminator or where _yx_is_half holds.
YX_BEGIN_C

BGFONTINFO _g_font;
int _g_font_h;
int _korfont_size;
int _engfont_size;
unsigned char* _pt_font_kor;
unsigned char* _pt_font_eng;

/* Products of two font values, in 64 bits and cut to the int range: no
   value a caller passes makes the arithmetic wrap. */
static int clamped(long long v) {
    return v > 0x7fffffffLL ? 0x7fffffff : v < -0x7fffffffLL - 1 ? (int)(-0x7fffffffLL - 1) : (int)v;
}

void YxFontInit(BGFONTINFO* ptr) {
    if (!ptr) return;
    _g_font.kor_w = ptr->kor_w;
    _g_font.kor_h = ptr->kor_h;
    _g_font.eng_w = ptr->eng_w;
    _g_font.eng_h = ptr->eng_h;
    int wide = ptr->eng_w > ptr->kor_w ? ptr->eng_w : ptr->kor_w;
    // The gap is a percentage of the wider glyph: widths 8 and 16 with chargap 10 give 16 * 10 /
    // 100 = 1.
    _g_font.chargap = clamped((long long)wide * ptr->chargap / 100);
    _g_font_h = ptr->eng_h > ptr->kor_h ? ptr->eng_h : ptr->kor_h;
    _g_font.linegap = clamped((long long)ptr->linegap * _g_font_h / 100);
    // Height rounds up to whole groups of eight: 12 high and 16 wide gives 2 * 16 = 32.
    _korfont_size = clamped(((ptr->kor_h + 7LL) / 8) * ptr->kor_w);
    _engfont_size = clamped(((ptr->eng_h + 7LL) / 8) * ptr->eng_w);
}

void YxFontResSet(unsigned char* p_kor, unsigned char* p_eng) {
    _pt_font_kor = p_kor;
    _pt_font_eng = p_eng;
}

unsigned char* YxKorFontResGet(void) { return _pt_font_kor; }
unsigned char* YxEngFontResGet(void) { return _pt_font_eng; }

void YxSysFontGet(BGFONTINFO* pFinfo) {
    if (pFinfo) *pFinfo = _g_font;
}

int YxTextWidthGet(const unsigned char* lpsz) {
    if (!lpsz) return 0;
    const long long gap = _g_font.chargap;
    long long result = 0;
    // A line opens with one gap and adds another after each character, so two 16-wide characters
    // with gap 1 measure 1 + 17 + 17 = 35.
    long long line = gap;
    const unsigned char* p = lpsz;
    while (*p && !_yx_is_half(p)) {
        if (_yx_is_wide(p)) {
            line += _g_font.kor_w + gap;
            p += 2;
        } else if (_yx_is_break(*p)) {
            if (line > result) result = line;
            line = gap;
            p += _yx_is_break(p[1]) ? 2 : 1;
        } else {
            line += _g_font.eng_w + gap;
            p++;
        }
    }
    if (line > result) result = line;
    // Text made only of breaks never exceeds the opening gap and measures 0.
    return result > gap ? clamped(result) : 0;
}

/* Unlike the output, every break byte counts here, so CR LF is two lines. */
int YxTextHeightGet(const unsigned char* lpsz) {
    if (!lpsz || !*lpsz) return 0;
    const long long step = (long long)_g_font.linegap + _g_font_h;
    long long h = _g_font_h;
    const unsigned char* p = lpsz;
    while (*p && !_yx_is_half(p)) {
        if (_yx_is_wide(p)) {
            p += 2;
        } else if (_yx_is_break(*p)) {
            // With font height 16 and linegap 2, a single CR LF pair gives 16 + 18 + 18 = 52.
            h += step;
            if (_yx_is_break(p[1])) {
                h += step;
                p++;
            }
            p++;
        } else {
            p++;
        }
    }
    return clamped(h);
}

int YxTextLenGet(const unsigned char* str) {
    if (!str) return 0;
    int count = 0;
    const unsigned char* p = str;
    while (*p && !_yx_is_half(p)) {
        if (_yx_is_wide(p)) {
            count++;
            p += 2;
        } else {
            // A break counts only while count is 0, so LF LF A gives 2, as does A LF B.
            if (!_yx_is_break(*p) || count == 0) count++;
            p++;
        }
    }
    return count;
}

YX_END_C
