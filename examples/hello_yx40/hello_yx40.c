/* hello_yx40: a first console game.
 *
 * The hero walks on a grid with the arrow keys and catches stars; ENTER
 * plays the catch sound. SELECT switches to the name field, where the
 * arrows pick a letter from the strip, ENTER types it (the Hangul automaton
 * builds syllables) and F3 deletes. START saves the high score and quits.
 *
 * Everything it shows and plays comes from the card, read with YxFileOpen
 * and YxFileRead:
 *   yx:\font\eng8x16.gft  yx:\font\kor16.gft    the default fonts
 *   yx:\hello\standard.act                       the standard palette
 *   yx:\hello\sprites.yxg                        5 frames of 32 x 32
 *   yx:\hello\blip.sef                           8-bit mono 11025 Hz sound
 *   yx:\hello\song.sbg  yx:\hello\music.gmf      the music and its sound font,
 *                                                played again and again under
 *                                                the sound effects
 * and it writes yx:\hello\hiscore.dat: "hsc ", the score (32-bit little-
 * endian) and the name (16 bytes of KS C 5601 text, NUL-padded). Writing it
 * rewrites blocks of the card, longer than a frame on the console, so the
 * save runs in a thread below the game loop while the loop keeps drawing.
 *
 * Texts are KS C 5601 bytes; the comment next to each shows the Korean.
 */
#include <stdio.h>
#include <string.h>

#include "yxlib.h"

#define SPRITE 32              /* frame width and height */
#define FRAME_BYTES (SPRITE * SPRITE)
#define FRAME_STAR 4           /* frames 0..3 are the hero, 4 the star */
#define FIELD_X 0              /* the grid: 10 x 4 cells of 32 x 32 */
#define FIELD_Y 48
#define COLS 10
#define ROWS 4
#define TICKS_PER_FRAME 10     /* 20 ms */

/* Colours: indices of the standard palette (a 6 x 6 x 6 cube, then greys). */
#define RGB6(r, g, b) (36 * (r) + 6 * (g) + (b))
#define C_BACK RGB6(0, 0, 2)
#define C_FIELD RGB6(0, 1, 3)
#define C_TEXT RGB6(5, 5, 5)
#define C_TITLE RGB6(5, 5, 1)
#define C_CURSOR RGB6(1, 5, 1)
#define C_TRANSPARENT 0

/* ---- Files on the card ---------------------------------------------------- */

/* Reads a whole card file into a new heap block. Returns the block (free it
   with yx_mem_func.free) and its size, or null. */
static unsigned char* load_file(const char* path, udword* size) {
    F_HANDLE h;
    udword got = 0;
    unsigned char* data;
    if (YxFileGetSize(path, size) != SM_OK || YxFileOpen(path, OPEN_R, &h) != SM_OK) {
        printf("hello_yx40: cannot open %s\n", path);
        return NULL;
    }
    data = (unsigned char*)yx_mem_func.malloc(*size ? *size : 1);
    if (data && (YxFileRead(h, data, *size, &got) != SM_OK || got != *size)) {
        yx_mem_func.free(data);
        data = NULL;
    }
    YxFileClose(h);
    if (!data) printf("hello_yx40: cannot read %s\n", path);
    return data;
}

/* The kit's resource files (.gft, .yxg, .sef) begin with a four-byte magic
   and the count of the bytes that follow; this checks both and returns the
   payload. */
static unsigned char* load_resource(const char* path, const char* magic, udword* bytes) {
    udword size = 0;
    unsigned char* data = load_file(path, &size);
    if (!data) return NULL;
    *bytes = size >= 8 ? (udword)(data[4] | data[5] << 8 | data[6] << 16 | (udword)data[7] << 24) : 0;
    if (size < 8 || memcmp(data, magic, 4) != 0 || *bytes > size - 8) {
        printf("hello_yx40: %s is not a '%s' file\n", path, magic);
        yx_mem_func.free(data);
        return NULL;
    }
    return data;
}

/* The standard palette: 256 red, green, blue triples. */
static int realise_palette(const char* path) {
    YX_LOGPALENTRY entries[256];
    udword size = 0;
    unsigned char* act = load_file(path, &size);
    YX_HPALETTE pal, old;
    int i;
    if (!act || size != 768) return 0;
    for (i = 0; i < 256; ++i) {
        entries[i].peRed = act[3 * i];
        entries[i].peGreen = act[3 * i + 1];
        entries[i].peBlue = act[3 * i + 2];
        entries[i].peFlags = 0;
    }
    yx_mem_func.free(act);
    pal = YxPaletteCreateEx(256, entries);
    old = YxPaletteSelect(pal); /* hands back a copy of the previous one */
    YxPaletteDelete(old);
    YxPaletteDelete(pal);
    YxPaletteRealize();
    return 1;
}

/* ---- Game state ------------------------------------------------------------ */

static YXDRAWSURFACE s_screen;
static unsigned char* s_sprites; /* whole .yxg file; frames from byte 8 */
static unsigned char* s_blip;    /* whole .sef file; samples from byte 8 */
static udword s_blip_bytes;
static unsigned char* s_song;    /* whole .sbg file, as YxMidiPlay takes it */
static unsigned char* s_music;   /* whole .gmf file, as YxMidiFontSet takes it */

static int s_hero_col = 2, s_hero_row = 1, s_walk;
static int s_star;               /* index into the star path */
static int s_score, s_best;
static int s_naming;             /* 0 play, 1 typing the name */
static int s_letter;             /* cursor in the letter strip */
#define NAME_MAX 12            /* bytes: six syllables */
static char s_name[NAME_MAX + 1]; /* committed text of the name field */
static const char* s_status = "";

/* Cells the star visits, one after the other. */
static const unsigned char kStarPath[][2] = {{4, 1}, {7, 2}, {1, 3}, {8, 0}, {5, 3}, {0, 0}};
#define STAR_STEPS (int)(sizeof kStarPath / sizeof kStarPath[0])

/* The letter strip: 12 letters a row, two rows, KS C 5601 row 0xA4. */
static const unsigned char kLetters[24] = {
    0xa1, 0xa4, 0xa7, 0xa9, 0xb1, 0xb2, 0xb5, 0xb7, 0xb8, 0xba, 0xbb, 0xbc, /* ㄱ .. ㅌ */
    0xbd, 0xbe, 0xbf, 0xc1, 0xc3, 0xc5, 0xc7, 0xcb, 0xcc, 0xd0, 0xd1, 0xd3, /* ㅍ ㅎ ㅏ .. ㅣ */
};

static void draw(void);

static void play_blip(void) { YxPcmPlay((unsigned short*)(s_blip + 8), (int)s_blip_bytes, 0); }

/* ---- The high score file ---------------------------------------------------- */

#define HISCORE "hiscore.dat" /* relative to yx:\hello\ */

static void load_best(void) {
    udword size = 0;
    unsigned char* rec = NULL;
    if (YxFileGetSize(HISCORE, &size) == SM_OK) rec = load_file(HISCORE, &size);
    if (rec && size == 24 && memcmp(rec, "hsc ", 4) == 0)
        s_best = rec[4] | rec[5] << 8 | rec[6] << 16 | rec[7] << 24;
    if (rec) yx_mem_func.free(rec);
}

static int save_score(const char* name) {
    unsigned char rec[24];
    F_HANDLE h;
    ERR_CODE err;
    memset(rec, 0, sizeof rec);
    memcpy(rec, "hsc ", 4);
    rec[4] = (unsigned char)s_score;
    rec[5] = (unsigned char)(s_score >> 8);
    rec[6] = (unsigned char)(s_score >> 16);
    rec[7] = (unsigned char)(s_score >> 24);
    memcpy(rec + 8, name, strlen(name)); /* at most 14 bytes, NUL-padded */
    /* ALWAYS_CREATE replaces the old record in the same call, which costs
       the card fewer block rewrites than a remove before the create. */
    err = YxFileCreate(HISCORE, ALWAYS_CREATE, &h);
    if (err != SM_OK) return 0;
    err = YxFileWrite(h, rec, sizeof rec);
    return YxFileClose(h) == SM_OK && err == SM_OK;
}

/* ---- Saving in the background ---------------------------------------------- */

/* The save runs in program timer 0's thread, set below YxMain's priority:
   it gets the processor only while the game loop sleeps, and the tick that
   ends the loop's sleep hands the processor back at once, so every frame
   keeps its time. The timer's period only starts the thread: its function
   saves on its first run and does nothing on the runs that may follow
   before the loop ends the timer. The file calls take the file system's
   lock and, for a few instructions at a time, the heap's, which the loop's
   text output takes too: a thread that finds a lock taken lends the holder
   the processor until it lets go, so the loop waits at most for one heap
   call of the saver. The loop makes no file call meanwhile, which would
   wait for the saver's whole file call. */
#define SAVER_TIMER 0
#define SAVER_STACK 8192 /* the file system's deepest calls, with room */

enum { SAVE_IDLE, SAVE_RUNNING, SAVE_DONE, SAVE_FAILED };
static volatile int s_save_state = SAVE_IDLE;
static char s_save_name[NAME_MAX + 3];

static void saver(void) {
    if (s_save_state != SAVE_RUNNING) return;
    s_save_state = save_score(s_save_name) ? SAVE_DONE : SAVE_FAILED;
}

/* Starts the saver; returns 0 when its thread cannot be had. */
static int start_save(const char* name) {
    strcpy(s_save_name, name);
    s_save_state = SAVE_RUNNING;
    if (YxThreadOptSet(H_THREAD_TMR0, YXOS_PRIO_BELOW_NORMAL, SAVER_STACK) == YXOS_ERR_OK &&
        YxTimerOptSet(SAVER_TIMER, 500, 0, saver) == YXOS_ERR_OK && YxTimerSet(SAVER_TIMER) == YXOS_ERR_OK)
        return 1;
    s_save_state = SAVE_IDLE;
    return 0;
}

/* Saves the record while the loop draws a frame every TICKS_PER_FRAME,
   "Saving..." in the status; returns whether it reached the card. Without
   a thread for it the save runs here, costing the frames it takes. */
static int save_while_drawing(const char* name) {
    if (!start_save(name)) return save_score(name);
    s_status = "Saving...";
    while (s_save_state == SAVE_RUNNING) {
        draw();
        YxThreadSleep(TICKS_PER_FRAME);
    }
    YxTimerKill(SAVER_TIMER);
    return s_save_state == SAVE_DONE;
}

/* ---- Typing the name --------------------------------------------------------- */

/* The field shows the committed text followed by the automaton's composing
   unit; each answer replaces the old unit, and whatever of it is not the
   new unit is committed. */
static void type_letter(const unsigned char* input) {
    unsigned char* repl;
    size_t have = strlen(s_name);
    int len, tail;
    if (have + 2 > NAME_MAX) return; /* full: one letter commits at most 2 bytes */
    len = YxHAutomatonInput(input, &repl);
    tail = (int)strlen((const char*)YxHAutomatonBuffered());
    memcpy(s_name + have, repl, (size_t)(len - tail));
    s_name[have + (size_t)(len - tail)] = 0;
}

static void delete_letter(void) {
    unsigned char* repl;
    size_t n = strlen(s_name);
    if (YxHAutomatonDelete(&repl) == 0 || n == 0) return;
    /* Nothing was composing: take back the last committed character. */
    if (n >= 2 && (s_name[n - 2] & 0x80)) n -= 2;
    else n -= 1;
    s_name[n] = 0;
}

/* The name as shown: committed text and composing unit (at most 14 bytes). */
static void full_name(char* out) {
    size_t n = strlen(s_name);
    memcpy(out, s_name, n);
    strcpy(out + n, (const char*)YxHAutomatonBuffered());
}

/* ---- Input ---------------------------------------------------------------- */

static void move_hero(int dc, int dr) {
    int c = s_hero_col + dc, r = s_hero_row + dr;
    if (c < 0 || c >= COLS || r < 0 || r >= ROWS) return;
    s_hero_col = c;
    s_hero_row = r;
    s_walk = 3; /* three frames of walking, then standing again */
    if (c == kStarPath[s_star][0] && r == kStarPath[s_star][1]) {
        ++s_score;
        s_star = (s_star + 1) % STAR_STEPS;
        play_blip();
    }
}

/* Returns 0 when the game is over. */
static int on_press(int key) {
    if (key & YXC_VK_START) return 0;
    if (key & YXC_VK_SELECT) s_naming = !s_naming;
    if (!s_naming) {
        if (key & YXC_VK_LEFT) move_hero(-1, 0);
        if (key & YXC_VK_RIGHT) move_hero(1, 0);
        if (key & YXC_VK_UP) move_hero(0, -1);
        if (key & YXC_VK_DOWN) move_hero(0, 1);
        if (key & YXC_VK_ENTER) play_blip();
        return 1;
    }
    if (key & YXC_VK_LEFT) s_letter = (s_letter + 23) % 24;
    if (key & YXC_VK_RIGHT) s_letter = (s_letter + 1) % 24;
    if (key & (YXC_VK_UP | YXC_VK_DOWN)) s_letter = (s_letter + 12) % 24;
    if (key & YXC_VK_ENTER) {
        unsigned char letter[3] = {0xa4, kLetters[s_letter], 0};
        type_letter(letter);
    }
    if (key & YXC_VK_F3) delete_letter();
    return 1;
}

/* ---- Drawing ---------------------------------------------------------------- */

static void text(int x, int y, const char* s, int colour) {
    YxTextOut(NULL, &s_screen, x, y, (unsigned char*)s, (unsigned char)colour);
}

static void sprite(int frame, int x, int y) {
    YxTransBlt(NULL, &s_screen, x, y, SPRITE, SPRITE, s_sprites + 8 + frame * FRAME_BYTES, 0, 0,
               SPRITE, SPRITE, C_TRANSPARENT);
}

static void draw(void) {
    char line[48];
    int i;
    YxRectFill(NULL, &s_screen, 0, 0, YXC_LCD_WIDTH, YXC_LCD_HEIGHT, C_BACK);
    text(8, 4, "\xbe\xc8\xb3\xe7\xc7\xcf\xbc\xbc\xbf\xe4 YX40!", C_TITLE); /* 안녕하세요 */
    sprintf(line, "Score %d  Best %d", s_score, s_best);
    text(8, 26, line, C_TEXT);
    text(200, 26, s_status, C_TEXT);

    YxRectFill(NULL, &s_screen, FIELD_X, FIELD_Y, COLS * SPRITE, ROWS * SPRITE, C_FIELD);
    sprite(FRAME_STAR, FIELD_X + kStarPath[s_star][0] * SPRITE, FIELD_Y + kStarPath[s_star][1] * SPRITE);
    sprite(s_walk ? 4 - s_walk : 0, FIELD_X + s_hero_col * SPRITE, FIELD_Y + s_hero_row * SPRITE);

    for (i = 0; i < 24; ++i) {
        unsigned char letter[3] = {0xa4, kLetters[i], 0};
        int x = 8 + i % 12 * 26, y = 182 + i / 12 * 20;
        text(x, y, (const char*)letter, C_TEXT);
        if (s_naming && i == s_letter) YxRectDraw(&s_screen, x - 2, y - 2, x + 18, y + 17, C_CURSOR);
    }
    strcpy(line, "\xc0\xcc\xb8\xa7: "); /* 이름 */
    full_name(line + strlen(line));
    text(8, 222, line, C_TEXT);
    YxSurfaceFlip(&s_screen);
}

/* ---- Start-up and the main loop -------------------------------------------- */

static int load_assets(void) {
    udword eng_bytes, kor_bytes, bytes;
    BGFONTINFO font = {16, 16, 8, 16, 10, 25}; /* gaps in percent */
    unsigned char* eng = load_resource("yx:\\font\\eng8x16.gft", "gft ", &eng_bytes);
    unsigned char* kor = load_resource("yx:\\font\\kor16.gft", "gft ", &kor_bytes);
    if (!eng || !kor || eng_bytes != 256 * 16 || kor_bytes != _KORFONT_GLYPHS * 32) return 0;
    YxFontInit(&font);
    YxFontResSet(kor + 8, eng + 8); /* the fonts stay loaded for the whole run */

    if (YxRelativePathSet("yx:\\hello") != SM_OK) return 0;
    if (!realise_palette("standard.act")) return 0;
    s_sprites = load_resource("sprites.yxg", "yxg ", &bytes);
    if (!s_sprites || bytes != 5 * FRAME_BYTES) return 0;
    s_blip = load_resource("blip.sef", "sef ", &s_blip_bytes);
    if (!s_blip) return 0;
    s_song = load_resource("song.sbg", "sbg ", &bytes);
    s_music = load_file("music.gmf", &bytes);
    return s_song && s_music && bytes >= 4 && memcmp(s_music, "yxmf", 4) == 0;
}

void YxMain(void* arg) {
    int held = 0, running = 1;
    char name[NAME_MAX + 3];
    (void)arg;
    if (YxFatInit() != SM_OK || !load_assets()) {
        printf("hello_yx40: the card does not hold the game's files\n");
        return;
    }
    s_screen.bpp = 8;
    s_screen.buf_w = YXC_LCD_WIDTH;
    s_screen.buf_h = YXC_LCD_HEIGHT;
    if (YxMemSurfaceGet(&s_screen) != YXC_DRAW_OK) return;
    YxPcmInit(PCM_M11, PCM_8BIT);
    if (YxMidiFontSet(s_music) == YXC_EPCM_OK) YxMidiPlay(s_song, 0); /* until the game ends */
    YxHAutomatonInit();
    load_best();

    while (running) {
        int keys = YxKeyGet();
        int pressed = keys & ~held; /* act on presses, not on held keys */
        held = keys;
        if (pressed) running = on_press(pressed);
        draw();
        if (s_walk) --s_walk;
        YxThreadSleep(TICKS_PER_FRAME);
    }

    full_name(name);
    if (s_score > s_best) {
        s_best = s_score;
        s_status = save_while_drawing(name) ? "Saved" : "Not saved";
    } else {
        s_status = "No record";
    }
    draw();
    printf("hello_yx40: score %d, best %d, %s\n", s_score, s_best, s_status);

    YxMidiStop(); /* nor may the music */
    YxPcmStop(); /* no channel may play from a freed block */
    yx_mem_func.free(s_song);
    yx_mem_func.free(s_music);
    yx_mem_func.free(s_blip);
    yx_mem_func.free(s_sprites);
    yx_mem_func.free(YxEngFontResGet() - 8); /* the fonts' whole files */
    yx_mem_func.free(YxKorFontResGet() - 8);
    yx_mem_func.free(s_screen.o_buffer);
}
