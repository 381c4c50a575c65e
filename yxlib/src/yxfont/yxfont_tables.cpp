/* Composition tables of the Korean font: the single letters of row 0xA4,
   the field-to-part table and the set tables that pick, for each syllable,
   the glyph sets whose parts fit together. */
#include "yxfont.h"

YX_BEGIN_C

#define INI(c) (0x8000 | (c) << 10)
#define VOW(c) (0x8000 | (c) << 5)
#define FIN(c) (0x8000 | (c))

/* Letters 0xA4A1 onwards: consonants carry their initial code, the eleven
   clusters their final code, vowels their vowel code. */
const unsigned short HCodeTableEx[_KSUNIEXSIZE] = {
    INI(2),  INI(3),  FIN(4),  INI(4),  FIN(6),  FIN(7),  INI(5),  INI(6),  INI(7),  FIN(10),
    FIN(11), FIN(12), FIN(13), FIN(14), FIN(15), FIN(16), INI(8),  INI(9),  INI(10), FIN(20),
    INI(11), INI(12), INI(13), INI(14), INI(15), INI(16), INI(17), INI(18), INI(19), INI(20),
    VOW(3),  VOW(4),  VOW(5),  VOW(6),  VOW(7),  VOW(10), VOW(11), VOW(12), VOW(13), VOW(14),
    VOW(15), VOW(18), VOW(19), VOW(20), VOW(21), VOW(22), VOW(23), VOW(26), VOW(27), VOW(28),
    VOW(29),
    /* Letters 51 to 93 (old letters) have no code. */
};

/* 5-bit field code to part index: row 0 initial (1..19), row 1 vowel
   (1..21), row 2 final (1..27); 0 for fill and unused codes. */
const unsigned char JasoTable[3][32] = {
    {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 6, 7, 8, 9, 10, 11, 0, 0, 12, 13, 14, 15,
     16, 17, 0, 0, 18, 19, 20, 21, 0, 0},
    {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0, 17, 18,
     19, 20, 21, 22, 23, 24, 25, 26, 27, 0, 0},
};

/* Initial-consonant set by vowel, without and with a final consonant. */
const unsigned char FirstTb01[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3,
                                     3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0};
const unsigned char FirstTb02[22] = {0, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7,
                                     7, 7, 6, 6, 7, 7, 7, 6, 6, 7, 5};
/* Final-consonant set by vowel. */
const unsigned char LastTb[22] = {0, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0,
                                  2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1};
/* Vowel set by initial consonant, without and with a final consonant. */
const unsigned char MidTb01[20] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                                   1, 1, 1, 1, 1, 1, 0, 1, 1, 1};
const unsigned char MidTb02[20] = {0, 2, 3, 3, 3, 3, 3, 3, 3, 3,
                                   3, 3, 3, 3, 3, 3, 2, 3, 3, 3};

YX_END_C
