/* Text: English and Korean bitmap fonts, text metrics, text output on 8-bit
   and 16-bit surfaces, and the Hangul input automaton.

   Text is a NUL-terminated byte string: a byte with bit 7 clear is one
   English character, a byte with bit 7 set starts a two-byte KS C 5601
   character, CR and LF are line breaks.

   Before any text call, hand the library the two font resources
   (YxFontResSet: the kit's font export writes them) and their sizes
   (YxFontInit). Ink pixels get the colour given; other pixels are left as
   they are. */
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
#define _MAXJASO_FIRST 19 /* initial consonants in a set */
#define _MAXJASO_MID 21 /* vowels in a set */
#define _MAXJASO_LAST 27 /* final consonants in a set */
#define _PACKOFF_JM (_MAXJASO_FIRST * 8) /* first vowel glyph (152) */
#define _PACKOFF_JL (_PACKOFF_JM + _MAXJASO_MID * 4) /* first final glyph (236) */
#define _KORFONT_GLYPHS (_PACKOFF_JL + _MAXJASO_LAST * 4) /* glyphs in a Korean resource (344) */

/* Sets the cell sizes and the spacing: chargap in percent of the wider cell
   width, linegap in percent of the line height (the taller cell). Both are
   kept in pixels, rounded down. Call it before any text call. */
void YxFontInit(BGFONTINFO* ptr);
/* Hands over the Korean resource (344 letter-part glyphs) and the English
   one (256 glyphs, one per byte value) as the font export writes them. The
   library keeps the pointers, not copies: keep the data in place. */
void YxFontResSet(unsigned char* p_kor, unsigned char* p_eng);
/* The Korean resource set by YxFontResSet (null before). */
unsigned char* YxKorFontResGet(void);
/* The English resource set by YxFontResSet (null before). */
unsigned char* YxEngFontResGet(void);
/* Copies the font state out: the cell sizes, and chargap and linegap in
   pixels. */
void YxSysFontGet(BGFONTINFO* pFinfo);
/* Width in pixels of the widest line of lpsz as YxTextOut lays it out
   without wrapping: chargap plus, per character, its cell width plus
   chargap. 0 for an empty text or one of line breaks only. */
int YxTextWidthGet(const unsigned char* lpsz);
/* Height in pixels: the line height, plus linegap + line height for every
   line-break byte (a CR LF pair counts as two lines here, though YxTextOut
   starts one new line for it). 0 for an empty text. */
int YxTextHeightGet(const unsigned char* lpsz);
/* Number of characters: a Korean character (two bytes) counts 1, every
   other byte 1; line breaks count 0 except at the very start. */
int YxTextLenGet(const unsigned char* str);

/* Draws one line of text with its top at y, the first character at x +
   chargap, on an 8-bit surface in palette index color, clipped to yxtag
   (or the surface when null). No wrapping: control bytes, line breaks too,
   are drawn as their English glyphs. Korean characters outside the drawable
   rows draw nothing but take their width. */
void YxCharOut(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
               unsigned char color);
/* Draws laid-out text from (x, y) on an 8-bit surface: CR, LF or a CR LF
   pair start a new line (linegap + line height lower), a tab moves four
   English cells, a character that would pass the right limit goes to the
   next line; the limits are the clip tag's right and bottom, or 320 and 240
   without a tag. Output ends when a line would start below the bottom. */
void YxTextOut(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
               unsigned char color);
/* YxTextOut of the nString bytes from byte nStart of sour (offsets in bytes:
   a cut through a Korean character draws its half as nothing). Takes a
   copy of nString + 1 bytes from yx_mem_func; when there is no memory
   nothing is drawn. */
void YxTextNOut(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
                int nStart, int nString, unsigned char color);

/* YxCharOut on a 16-bit surface with a 16-bit colour. */
void YxCharOut16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
                 int color);
/* YxTextOut on a 16-bit surface with a 16-bit colour. */
void YxTextOut16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
                 int color);
/* YxTextNOut on a 16-bit surface with a 16-bit colour. */
void YxTextNOut16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
                  int nStart, int nString, int color);

/* Korean tables: combination codes of the 2350 KS C 5601 syllables (rows
   0xB0 to 0xC8) and of the 94 single letters of row 0xA4. */
#define _KSUNISIZE 2350 /* syllables of rows 0xB0..0xC8 */
#define _KSUNIEXSIZE 94 /* letters of row 0xA4 */
/* Combination code (5-bit initial, vowel and final fields) of syllable n =
   (b1 - 0xB0) * 94 + (b2 - 0xA1). */
extern const unsigned short HCodeTable[_KSUNISIZE];
/* Combination code of letter n = b2 - 0xA1 of row 0xA4 (0 for letters that
   have none). */
extern const unsigned short HCodeTableEx[_KSUNIEXSIZE];
/* Rows 0, 1, 2: the 5-bit initial, vowel and final fields of a combination
   code turned into part numbers (0 for none). */
extern const unsigned char JasoTable[3][32];
/* Initial-consonant set by vowel, for syllables without a final. */
extern const unsigned char FirstTb01[22];
/* Initial-consonant set by vowel, for syllables with a final. */
extern const unsigned char FirstTb02[22];
/* Final-consonant set by vowel. */
extern const unsigned char LastTb[22];
/* Vowel set by initial consonant, for syllables without a final. */
extern const unsigned char MidTb01[20];
/* Vowel set by initial consonant, for syllables with a final. */
extern const unsigned char MidTb02[20];

/* Hangul input automaton: one composing unit for the whole program, for one
   input field at a time. The text on screen is the committed text followed
   by the composing unit; after each call, replace the old composing unit
   (what YxHAutomatonBuffered gave before the call) with *p_working. */

/* Empties the composing unit; call it when an input field opens. */
void YxHAutomatonInit(void);
/* Feeds one typed character: a KS C 5601 letter of row 0xA4 (two bytes) to
   compose, anything else (one byte, or two with bit 7 set) commits the unit
   and is passed on. *p_working gets the replacement text (NUL-terminated,
   the library's buffer, valid until the next call); result its length in
   bytes. */
int YxHAutomatonInput(const unsigned char* p_input, unsigned char** p_working);
/* Takes the last letter out of the composing unit; *p_working gets the
   replacement text. Result 0, or -1 when nothing was composing: then delete
   committed text yourself. */
int YxHAutomatonDelete(unsigned char** p_working);
/* The composing unit's text (two bytes and a NUL), empty when none. */
unsigned char* YxHAutomatonBuffered(void);

YX_END_C

#endif
