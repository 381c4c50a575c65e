/* Text: English and Korean bitmap fonts, text metrics, text output on 8-bit
   and 16-bit surfaces, and the Hangul input automaton.

   Text is a NUL-terminated byte string: a byte with bit 7 clear is one
   English character, a byte with bit 7 set starts a two-byte KS C 5601
   character, CR and LF are line breaks. */
#ifndef YXFONT_H
#define YXFONT_H

#include "yxtypes.h"
#include "yxgraphic.h"

YX_BEGIN_C

/* Cell sizes in pixels. chargap and linegap are percentages when handed to
   YxFontInit and pixels when returned by YxSysFontGet. */
typedef struct tagBGFONTINFO {
    int kor_w;
    int kor_h;
    int eng_w;
    int eng_h;
    int chargap;
    int linegap;
} BGFONTINFO;

/* Extended font description for applications; no library routine reads it. */
typedef struct tagEXT_FONT {
    int fx_flag;
    unsigned char* lpsz;
    unsigned char* pBmFont;
    int ex_font_w;
    int ex_font_h;
    int ex_chargap;
    int ex_linegap;
    int color1;
    int color2;
} EXT_FONT;

/* Korean resource: 8 sets of 19 initials, 4 sets of 21 vowels, 4 sets of 27
   finals, 344 glyphs in all. */
#define _MAXJASO_FIRST 19
#define _MAXJASO_MID 21
#define _MAXJASO_LAST 27
#define _PACKOFF_JM (_MAXJASO_FIRST * 8)
#define _PACKOFF_JL (_PACKOFF_JM + _MAXJASO_MID * 4)
#define _KORFONT_GLYPHS (_PACKOFF_JL + _MAXJASO_LAST * 4)

/* Font state and metrics. */
void YxFontInit(BGFONTINFO* ptr);
void YxFontResSet(unsigned char* p_kor, unsigned char* p_eng);
unsigned char* YxKorFontResGet(void);
unsigned char* YxEngFontResGet(void);
void YxSysFontGet(BGFONTINFO* pFinfo);
int YxTextWidthGet(const unsigned char* lpsz);
int YxTextHeightGet(const unsigned char* lpsz);
int YxTextLenGet(const unsigned char* str);

/* Text output on 8-bit surfaces. */
void YxCharOut(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
               unsigned char color);
void YxTextOut(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
               unsigned char color);
void YxTextNOut(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
                int nStart, int nString, unsigned char color);

/* Text output on 16-bit surfaces. */
void YxCharOut16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
                 int color);
void YxTextOut16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
                 int color);
void YxTextNOut16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
                  int nStart, int nString, int color);

/* Korean tables: combination codes of the 2350 KS C 5601 syllables (rows
   0xB0 to 0xC8) and of the 94 single letters of row 0xA4. */
#define _KSUNISIZE 2350
#define _KSUNIEXSIZE 94
extern const unsigned short HCodeTable[_KSUNISIZE];
extern const unsigned short HCodeTableEx[_KSUNIEXSIZE];
extern const unsigned char JasoTable[3][32];
extern const unsigned char FirstTb01[22];
extern const unsigned char FirstTb02[22];
extern const unsigned char LastTb[22];
extern const unsigned char MidTb01[20];
extern const unsigned char MidTb02[20];

/* Hangul input automaton: one composing unit for the whole program. */
void YxHAutomatonInit(void);
int YxHAutomatonInput(const unsigned char* p_input, unsigned char** p_working);
int YxHAutomatonDelete(unsigned char** p_working);
unsigned char* YxHAutomatonBuffered(void);

YX_END_C

#endif
