/* Hangul input automaton: assembles typed letters (KS C 5601 row 0xA4) into
   syllables the way a Korean keyboard does, and answers every input with
   the text that replaces the composing unit on screen. */
#include "yxfont.h"
#include "yxfont/yxfont_internal.h"
#include "yxmem.h"

YX_BEGIN_C

typedef unsigned char _HAUTOMATON_STATE;
#define _HAM_ST_FIRST0 0
#define _HAM_ST_MID0 1
#define _HAM_ST_MID1 2
#define _HAM_ST_LAST0 3
#define _HAM_ST_LAST1 4

_HAUTOMATON_STATE _hautomaton_state;
unsigned short _ham_comb_buf;
unsigned char _ham_ksuni_buf[4];
unsigned char _ham_ret_buf[8];

/* Fill codes of empty fields. */
enum { FILL_INI = 1, FILL_VOW = 2, FILL_FIN = 1 };

static int ini_of(unsigned c) { return (c >> 10) & 31; }
static int vow_of(unsigned c) { return (c >> 5) & 31; }
static int fin_of(unsigned c) { return c & 31; }
static unsigned comb(int ini, int vow, int fin) {
    return 0x8000u | (unsigned)ini << 10 | (unsigned)vow << 5 | (unsigned)fin;
}

/* ---- Letter tables ------------------------------------------------------ */

/* Compound vowels, by vowel code: composing + typed = result. */
static const unsigned char _h_mix_mid_mid[][3] = {
    {3, 29, 4},   {5, 29, 6},   {7, 29, 10},  {11, 29, 12}, {13, 3, 14},  {13, 4, 15},
    {13, 29, 18}, {20, 7, 21},  {20, 10, 22}, {20, 29, 23}, {27, 29, 28},
};

/* Double finals: final code + typed consonant's initial code = final code. */
static const unsigned char _h_last_first[][3] = {
    {2, 11, 4},  {5, 14, 6},  {5, 20, 7},  {9, 2, 10},  {9, 8, 11},  {9, 9, 12},
    {9, 11, 13}, {9, 18, 14}, {9, 19, 15}, {9, 20, 16}, {19, 11, 20},
};

/* Final code of each initial code 2..20 (0: no final form). */
static const unsigned char _first2last[21] = {0,  0,  2,  3,  5,  8,  0,  9,  17, 19, 0,
                                              21, 22, 23, 24, 0,  25, 26, 27, 28, 29};

static const int N_MIX = (int)(sizeof _h_mix_mid_mid / sizeof _h_mix_mid_mid[0]);
static const int N_LAST = (int)(sizeof _h_last_first / sizeof _h_last_first[0]);

static int mix_vowels(int composing, int typed) {
    for (int i = 0; i < N_MIX; i++)
        if (_h_mix_mid_mid[i][0] == composing && _h_mix_mid_mid[i][1] == typed)
            return _h_mix_mid_mid[i][2];
    return 0;
}

/* First vowel of a compound vowel, 0 for a simple one. */
static int _h_separate_mid(int vow) {
    for (int i = 0; i < N_MIX; i++)
        if (_h_mix_mid_mid[i][2] == vow) return _h_mix_mid_mid[i][0];
    return 0;
}

static int _h_proc_last_first(int fin, int ini) {
    for (int i = 0; i < N_LAST; i++)
        if (_h_last_first[i][0] == fin && _h_last_first[i][1] == ini) return _h_last_first[i][2];
    return 0;
}

/* A double final as its two consonants (final code kept, initial code
   moved); false for a simple final. */
static bool _h_separate_last(int fin, int* keep, int* move) {
    for (int i = 0; i < N_LAST; i++)
        if (_h_last_first[i][2] == fin) {
            *keep = _h_last_first[i][0];
            *move = _h_last_first[i][1];
            return true;
        }
    return false;
}

static int _comb_first2last(int ini) { return ini >= 0 && ini <= 20 ? _first2last[ini] : 0; }

/* Initial code of a simple final, 0 when it has none. */
static int last2first(int fin) {
    for (int i = 2; i <= 20; i++)
        if (_first2last[i] == fin && fin) return i;
    return 0;
}

/* ---- Searches ----------------------------------------------------------- */

/* Index of a combination code among the syllables, -1 for none. */
static int _bin_src_at_hcode(unsigned code) {
    if (code < HCodeTable[0] || code > HCodeTable[_KSUNISIZE - 1]) return -1;
    int lo = 0, hi = _KSUNISIZE - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (HCodeTable[mid] == code) return mid;
        if (HCodeTable[mid] < code) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

/* Letter index of a one-field code: vowels by binary search over letters
   30 to 50, anything else by a linear search that ends at the first letter
   without code. -1 for none. */
static int _bin_src_at_hcode_ex(unsigned code) {
    if (vow_of(code) && !ini_of(code) && !fin_of(code)) {
        if (code < 0x8060 || code > 0x83a0) return -1;
        int lo = 30, hi = 50;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            if (HCodeTableEx[mid] == code) return mid;
            if (HCodeTableEx[mid] < code) lo = mid + 1;
            else hi = mid - 1;
        }
        return -1;
    }
    for (int n = 0; n < _KSUNIEXSIZE && HCodeTableEx[n]; n++)
        if (HCodeTableEx[n] == code) return n;
    return -1;
}

/* ---- Composing unit ----------------------------------------------------- */

static void set_text2(unsigned char* dst, unsigned char b0, unsigned char b1) {
    dst[0] = b0;
    dst[1] = b1;
    dst[2] = 0;
}
static void syllable_text(unsigned char* dst, int i) {
    set_text2(dst, (unsigned char)(0xB0 + i / 94), (unsigned char)(0xA1 + i % 94));
}
static void letter_text(unsigned char* dst, int n) {
    set_text2(dst, 0xA4, (unsigned char)(0xA1 + n));
}

static void reset_unit(void) {
    _hautomaton_state = _HAM_ST_FIRST0;
    _ham_comb_buf = 0;
    _ham_ksuni_buf[0] = 0;
}

static void set_unit(unsigned code, _HAUTOMATON_STATE st) {
    _ham_comb_buf = (unsigned short)code;
    _hautomaton_state = st;
}

/* The unit becomes syllable i. */
static void unit_syllable(int i, unsigned code, _HAUTOMATON_STATE st) {
    syllable_text(_ham_ksuni_buf, i);
    set_unit(code, st);
}

/* The unit becomes a consonant letter waiting for a vowel. */
static void unit_consonant(int ini) {
    unsigned code = comb(ini, FILL_VOW, FILL_FIN);
    int n = _bin_src_at_hcode_ex(0x8000u | (unsigned)ini << 10);
    if (n < 0) {
        reset_unit();
        return;
    }
    letter_text(_ham_ksuni_buf, n);
    set_unit(code, _HAM_ST_MID0);
}

/* The unit becomes a lone vowel letter. */
static void unit_vowel(int vow) {
    int n = _bin_src_at_hcode_ex(0x8000u | (unsigned)vow << 5);
    if (n < 0) {
        reset_unit();
        return;
    }
    letter_text(_ham_ksuni_buf, n);
    set_unit(comb(FILL_INI, vow, FILL_FIN), _HAM_ST_MID1);
}

/* The typed letter n (code e) starts a new composing unit. */
static void start(unsigned e, int n) {
    letter_text(_ham_ksuni_buf, n);
    if (ini_of(e)) set_unit(comb(ini_of(e), FILL_VOW, FILL_FIN), _HAM_ST_MID0);
    else if (fin_of(e)) set_unit(comb(FILL_INI, FILL_VOW, fin_of(e)), _HAM_ST_LAST1);
    else set_unit(comb(FILL_INI, vow_of(e), FILL_FIN), _HAM_ST_MID1);
}

static void append(const unsigned char* text) {
    int len = 0;
    while (_ham_ret_buf[len]) len++;
    for (int i = 0; text[i] && len < (int)sizeof _ham_ret_buf - 1; i++) _ham_ret_buf[len++] = text[i];
    _ham_ret_buf[len] = 0;
}

/* Replace: the replacement is the new composing unit. */
static void replace(void) { append(_ham_ksuni_buf); }

/* Commit: the old unit stays on screen, followed by the typed letter. */
static void commit(int n) {
    unsigned char letter[3];
    letter_text(letter, n);
    append(_ham_ksuni_buf);
    append(letter);
}

static void commit_start(unsigned e, int n) {
    commit(n);
    start(e, n);
}

/* Replaces the unit by the syllable of code when it exists; else commits
   and starts over with the typed letter. */
static void syllable_or_commit(unsigned code, _HAUTOMATON_STATE st, unsigned e, int n) {
    int i = _bin_src_at_hcode(code);
    if (i < 0) {
        commit_start(e, n);
        return;
    }
    unit_syllable(i, code, st);
    replace();
}

/* ---- Step routines, one per state ---------------------------------------- */

static bool is_consonant(unsigned e) { return ini_of(e) != 0; }
static bool is_double_final(unsigned e) { return fin_of(e) != 0; }

static void _hautomaton_first0(unsigned e, int n) { commit_start(e, n); }

static void _hautomaton_mid0(unsigned e, int n) {
    unsigned c = _ham_comb_buf;
    if (is_consonant(e) || is_double_final(e)) commit_start(e, n);
    else syllable_or_commit(comb(ini_of(c), vow_of(e), FILL_FIN), _HAM_ST_LAST0, e, n);
}

static void _hautomaton_mid1(unsigned e, int n) {
    int mixed = is_consonant(e) || is_double_final(e) ? 0 : mix_vowels(vow_of(_ham_comb_buf), vow_of(e));
    if (!mixed) {
        commit_start(e, n);
        return;
    }
    unit_vowel(mixed);
    replace();
}

static void _hautomaton_last0(unsigned e, int n) {
    unsigned c = _ham_comb_buf;
    if (is_double_final(e)) {
        syllable_or_commit(comb(ini_of(c), vow_of(c), fin_of(e)), _HAM_ST_LAST1, e, n);
    } else if (!is_consonant(e)) {
        int mixed = mix_vowels(vow_of(c), vow_of(e));
        if (mixed) syllable_or_commit(comb(ini_of(c), mixed, FILL_FIN), _HAM_ST_LAST0, e, n);
        else commit_start(e, n);
    } else {
        int fin = _comb_first2last(ini_of(e));
        if (fin) syllable_or_commit(comb(ini_of(c), vow_of(c), fin), _HAM_ST_LAST1, e, n);
        else commit_start(e, n);
    }
}

/* A vowel after a final: the final (or a double final's second consonant)
   moves on to begin the next syllable. */
static void _h_proc_last_mid(unsigned e, int n) {
    unsigned c = _ham_comb_buf;
    int keep = FILL_FIN, move = 0;
    if (!_h_separate_last(fin_of(c), &keep, &move)) move = last2first(fin_of(c));
    unsigned old_code = comb(ini_of(c), vow_of(c), keep);
    unsigned new_code = comb(move, vow_of(e), FILL_FIN);
    int old_i = move ? _bin_src_at_hcode(old_code) : -1;
    int new_i = move ? _bin_src_at_hcode(new_code) : -1;
    if (old_i < 0 || new_i < 0) {
        commit_start(e, n);
        return;
    }
    unsigned char old_text[3];
    syllable_text(old_text, old_i);
    append(old_text);
    unit_syllable(new_i, new_code, _HAM_ST_LAST0);
    append(_ham_ksuni_buf);
}

static void _hautomaton_last1(unsigned e, int n) {
    unsigned c = _ham_comb_buf;
    if (is_double_final(e)) {
        commit(n);
        letter_text(_ham_ksuni_buf, n);
        set_unit(comb(FILL_INI, FILL_VOW, fin_of(e)), _HAM_ST_MID0);
    } else if (!is_consonant(e)) {
        _h_proc_last_mid(e, n);
    } else {
        int dbl = _h_proc_last_first(fin_of(c), ini_of(e));
        if (!dbl) {
            commit_start(e, n);
            return;
        }
        unsigned code = comb(ini_of(c), vow_of(c), dbl);
        int i = _bin_src_at_hcode(code);
        if (i >= 0) {
            unit_syllable(i, code, _HAM_ST_LAST1);
            replace();
        } else {
            commit_start(e, n);
        }
    }
}

typedef void (*_h_step)(unsigned e, int n);
static const _h_step _h_fsm_tbl[5] = {_hautomaton_first0, _hautomaton_mid0, _hautomaton_mid1,
                                      _hautomaton_last0, _hautomaton_last1};

/* ---- Interface ---------------------------------------------------------- */

void YxHAutomatonInit(void) {
    reset_unit();
    _ham_ret_buf[0] = 0;
}

int YxHAutomatonInput(const unsigned char* p_input, unsigned char** p_working) {
    static const unsigned char nul = 0;
    const unsigned char* in = p_input ? p_input : &nul;
    unsigned char b0 = in[0];
    _ham_ret_buf[0] = 0;

    if (!(b0 & 0x80)) {
        unsigned char one[2] = {b0, 0};
        append(_ham_ksuni_buf);
        append(one);
        reset_unit();
    } else {
        unsigned char b1 = in[1];
        int n = b1 - 0xA1;
        unsigned e = b0 == 0xA4 && n >= 0 && n < _KSUNIEXSIZE ? HCodeTableEx[n] : 0;
        if (e) {
            _hautomaton_state = _hautomaton_state <= _HAM_ST_LAST1 ? _hautomaton_state : _HAM_ST_FIRST0;
            _h_fsm_tbl[_hautomaton_state](e, n);
        } else {
            append(_ham_ksuni_buf);
            int s = (b0 - 0xB0) * 94 + n;
            if (b0 >= 0xB0 && b0 <= 0xC8 && s >= 0 && s < _KSUNISIZE) {
                unsigned char syl[3] = {b0, b1, 0};
                append(syl);
            }
            reset_unit();
        }
    }
    if (p_working) *p_working = _ham_ret_buf;
    return yx_str_func.yxstrlen(_ham_ret_buf);
}

/* A syllable without final of ini and vow when it exists, else the
   consonant alone. */
static void unit_open_syllable(int ini, int vow) {
    unsigned code = comb(ini, vow, FILL_FIN);
    int i = _bin_src_at_hcode(code);
    if (i >= 0) unit_syllable(i, code, _HAM_ST_LAST0);
    else unit_consonant(ini);
}

static void delete_last1(void) {
    unsigned c = _ham_comb_buf;
    int keep = 0, move = 0;
    bool dbl = _h_separate_last(fin_of(c), &keep, &move);
    if (ini_of(c) == FILL_INI) {
        /* A double final typed on its own: its first consonant stays, as a
           letter waiting for a vowel. */
        int ini = dbl ? last2first(keep) : 0;
        if (ini) unit_consonant(ini);
        else reset_unit();
        return;
    }
    if (dbl) {
        unsigned code = comb(ini_of(c), vow_of(c), keep);
        int i = _bin_src_at_hcode(code);
        if (i >= 0) {
            unit_syllable(i, code, _HAM_ST_LAST1);
            return;
        }
    }
    unit_open_syllable(ini_of(c), vow_of(c));
}

int YxHAutomatonDelete(unsigned char** p_working) {
    _ham_ret_buf[0] = 0;
    if (p_working) *p_working = _ham_ret_buf;
    unsigned c = _ham_comb_buf;
    switch (_hautomaton_state) {
    case _HAM_ST_MID1: {
        int first = _h_separate_mid(vow_of(c));
        if (first) unit_vowel(first);
        else reset_unit();
        return 0;
    }
    case _HAM_ST_LAST0: {
        int first = _h_separate_mid(vow_of(c));
        if (first) unit_open_syllable(ini_of(c), first);
        else unit_consonant(ini_of(c));
        return 0;
    }
    case _HAM_ST_LAST1:
        delete_last1();
        return 0;
    case _HAM_ST_MID0:
        reset_unit();
        return 0;
    default:
        reset_unit();
        return -1;
    }
}

unsigned char* YxHAutomatonBuffered(void) { return _ham_ksuni_buf; }

YX_END_C
