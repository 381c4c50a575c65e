// Instructions per unit of work of the library's hot paths on the console's
// processor, next to the eight-register LDM/STM copy and fill of the same
// bytes measured in this program. Run under qemu with -icount shift=0, where
// machine time advances one nanosecond per instruction: the board's 1 MHz
// timer then ticks once every 1000 instructions, and every figure is the
// same from run to run. Each line reads
//     cost KEY INSTRUCTIONS-PER-UNIT
// (bench/lib/arm_cost.py names the rows and judges them).
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "arm_gfx.h"
#include "card_slot.h"
#include "yxfont.h"
#include "yxfont/yxfont_internal.h"
#include "yxfw_os.h"
#include "yxfw_sound.h"
#include "yxgraphic.h"
#include "yxmem.h"
#include "yxos/yxos_internal.h"
#include "yxstdio.h"
#include "yxstdio/media_internal.h"
#include "yxsound/midi_internal.h"
#include "yxsound/yxsound_internal.h"
#include "../../tests/sound/tiny_font.h"

namespace {

// ---- The clock: timer 2 of the board's second SP804 block, free-running ----

volatile unsigned* const kTimer2 = (volatile unsigned*)0x101E3000;

void clock_start() {
    kTimer2[2] = 0;           // control: stopped
    kTimer2[0] = 0xFFFFFFFFu;  // load
    kTimer2[2] = 0x82;         // enabled, 32-bit, free-running, no interrupt
}

// Instructions since an arbitrary start, in thousands (the timer counts down).
unsigned kilo_now() { return 0xFFFFFFFFu - kTimer2[1]; }

typedef void (*work_fn)(void);

// Instructions per unit: `units` units of work in `reps` calls of fn.
double per_unit(work_fn fn, unsigned reps, double units) {
    fn();  // the first call warms nothing on this processor, but sets up lazily built state
    unsigned t0 = kilo_now();
    for (unsigned i = 0; i < reps; ++i) fn();
    unsigned t1 = kilo_now();
    return (double)(t1 - t0) * 1000.0 / units;
}

void report(const char* key, double v) { printf("cost %s %.4f\n", key, v); }

// ---- The limits: the eight-register LDM/STM loops of the port's kernels
// (arm_gfx.h) over the same bytes, without the kernels' edges and checks.

// ---- Surfaces and pictures -----------------------------------------------------

const int kW = 320, kH = 240, kPixels = kW * kH;
YXDRAWSURFACE g_s8, g_s16;
alignas(16) unsigned char g_pic8[kPixels];
alignas(16) unsigned char g_pic16[kPixels * 2];
alignas(16) unsigned char g_spr8[32 * 32], g_spr16[32 * 32 * 2];
unsigned g_seed = 12345;

unsigned rnd() {
    g_seed = g_seed * 1103515245u + 12345u;
    return g_seed >> 8;
}

// A picture column by column: about a third of its pixels, in runs, are the
// transparent colour 0, as in a sprite sheet; the others are never 0.
void make_picture(unsigned char* p8, unsigned char* p16, int w, int h) {
    for (int x = 0; x < w; ++x) {
        bool clear = false;
        for (int y = 0; y < h; ++y) {
            if (rnd() % 8 == 0) clear = !clear;
            unsigned v = clear ? 0 : 1 + rnd() % 255;
            p8[x * h + y] = (unsigned char)v;
            unsigned short w16 = (unsigned short)(clear ? 0 : 1 + rnd() % 65535);
            memcpy(p16 + 2 * (x * h + y), &w16, 2);
        }
    }
}

void make_surface(YXDRAWSURFACE* s, int bpp) {
    memset(s, 0, sizeof *s);
    s->bpp = bpp;
    s->buf_w = kW;
    s->buf_h = kH;
    YxMemSurfaceGet(s);
}

// ---- Drawing rows ------------------------------------------------------------------

alignas(16) unsigned char g_copy[kPixels * 2];

void w_stm_fill8() { yxarm_fill_blocks(g_s8.ptbuffer, 0x07070707u, kPixels); }
void w_copy8() { yxarm_copy_blocks(g_copy, g_pic8, kPixels); }
void w_stm_fill16() { yxarm_fill_blocks(g_s16.ptbuffer, 0x12341234u, kPixels * 2); }
void w_copy16() { yxarm_copy_blocks(g_copy, g_pic16, kPixels * 2); }

void w_fill8() { YxRectFill(nullptr, &g_s8, 0, 0, kW, kH, 7); }
void w_fill16() { YxRectFill16(nullptr, &g_s16, 0, 0, kW, kH, 0x1234); }
void w_blit8() { YxBitBlt(nullptr, &g_s8, 0, 0, kW, kH, g_pic8, 0, 0, kW, kH); }
void w_blit16() { YxBitBlt16(nullptr, &g_s16, 0, 0, kW, kH, g_pic16, 0, 0, kW, kH); }
void w_lr8() { YxBitLRBlt(nullptr, &g_s8, 0, 0, kW, kH, g_pic8, 0, 0, kW, kH); }
void w_lr16() { YxBitLRBlt16(nullptr, &g_s16, 0, 0, kW, kH, g_pic16, 0, 0, kW, kH); }
void w_ud8() { YxBitUDBlt(nullptr, &g_s8, 0, 0, kW, kH, g_pic8, 0, 0, kW, kH); }
void w_ud16() { YxBitUDBlt16(nullptr, &g_s16, 0, 0, kW, kH, g_pic16, 0, 0, kW, kH); }
void w_trans8() { YxTransBlt(nullptr, &g_s8, 0, 0, kW, kH, g_pic8, 0, 0, kW, kH, 0); }
void w_trans16() { YxTransBlt16(nullptr, &g_s16, 0, 0, kW, kH, g_pic16, 0, 0, kW, kH, 0); }
void w_translr8() { YxTransLRBlt(nullptr, &g_s8, 0, 0, kW, kH, g_pic8, 0, 0, kW, kH, 0); }
void w_transud8() { YxTransUDBlt(nullptr, &g_s8, 0, 0, kW, kH, g_pic8, 0, 0, kW, kH, 0); }
void w_translr16() { YxTransLRBlt16(nullptr, &g_s16, 0, 0, kW, kH, g_pic16, 0, 0, kW, kH, 0); }
void w_transud16() { YxTransUDBlt16(nullptr, &g_s16, 0, 0, kW, kH, g_pic16, 0, 0, kW, kH, 0); }

// 100 sprites of side n at places spread over the screen, each one call.
// The places are worked out before the count starts (a game has them at
// hand in its objects): the rows count the call, its arguments and its
// clipping included, not the arithmetic that spreads the sprites.
const int kSprites = 100;
int g_side;
struct Place {
    int x, y;
} g_places[kSprites];

void place_sprites(int side) {
    g_side = side;
    for (int i = 0; i < kSprites; ++i) g_places[i] = Place{(i * 37) % (kW - side), (i * 53) % (kH - side)};
}

void w_sprite8() {
    for (const Place& p : g_places) YxBitBlt(nullptr, &g_s8, p.x, p.y, g_side, g_side, g_spr8, 0, 0, 32, 32);
}
void w_sprite_trans8() {
    for (const Place& p : g_places)
        YxTransBlt(nullptr, &g_s8, p.x, p.y, g_side, g_side, g_spr8, 0, 0, 32, 32, 0);
}
void w_sprite16() {
    for (const Place& p : g_places) YxBitBlt16(nullptr, &g_s16, p.x, p.y, g_side, g_side, g_spr16, 0, 0, 32, 32);
}
void w_sprite_trans16() {
    for (const Place& p : g_places)
        YxTransBlt16(nullptr, &g_s16, p.x, p.y, g_side, g_side, g_spr16, 0, 0, 32, 32, 0);
}

void drawing_rows() {
    make_surface(&g_s8, 8);
    make_surface(&g_s16, 16);
    make_picture(g_pic8, g_pic16, kW, kH);
    make_picture(g_spr8, g_spr16, 32, 32);

    report("limit.fill8", per_unit(w_stm_fill8, 20, 20.0 * kPixels));
    report("limit.copy8", per_unit(w_copy8, 20, 20.0 * kPixels));
    report("limit.fill16", per_unit(w_stm_fill16, 20, 20.0 * kPixels));
    report("limit.copy16", per_unit(w_copy16, 20, 20.0 * kPixels));
    struct {
        const char* key;
        work_fn fn;
    } full[] = {{"fill8", w_fill8},     {"fill16", w_fill16},       {"blit8", w_blit8},
                {"blit16", w_blit16},   {"lr8", w_lr8},             {"lr16", w_lr16},
                {"ud8", w_ud8},         {"ud16", w_ud16},           {"trans8", w_trans8},
                {"trans16", w_trans16}, {"translr8", w_translr8}, {"transud8", w_transud8},
                {"translr16", w_translr16}, {"transud16", w_transud16}};
    for (auto& row : full) report(row.key, per_unit(row.fn, 4, 4.0 * kPixels));

    for (int side : {32, 16}) {
        place_sprites(side);
        char key[32];
        const double px = 10.0 * kSprites * side * side;
        snprintf(key, sizeof key, "sprite%d.plain8", side);
        report(key, per_unit(w_sprite8, 10, px));
        snprintf(key, sizeof key, "sprite%d.trans8", side);
        report(key, per_unit(w_sprite_trans8, 10, px));
        snprintf(key, sizeof key, "sprite%d.plain16", side);
        report(key, per_unit(w_sprite16, 10, px));
        snprintf(key, sizeof key, "sprite%d.trans16", side);
        report(key, per_unit(w_sprite_trans16, 10, px));
    }
}

// ---- Text rows ----------------------------------------------------------------------

unsigned char g_kor_font[_KORFONT_GLYPHS * 32];
unsigned char g_eng_font[256 * 16];
// 20 English characters and 10 Korean syllables (KS C 5601, rows B0..C8).
unsigned char g_eng_text[] = "Score 012345 Lives 9";
unsigned char g_kor_text[21];

void w_eng_text8() { YxCharOut(nullptr, &g_s8, 4, 100, g_eng_text, 15); }
void w_kor_text8() { YxCharOut(nullptr, &g_s8, 4, 120, g_kor_text, 15); }
void w_eng_text16() { YxCharOut16(nullptr, &g_s16, 4, 100, g_eng_text, 0xFFFF); }
void w_kor_text16() { YxCharOut16(nullptr, &g_s16, 4, 120, g_kor_text, 0xFFFF); }
volatile int g_glyph_sink;
void w_compose() {
    int glyphs[3], n = 0;
    for (int b1 = 0xB0; b1 <= 0xC8; ++b1)
        for (int b2 = 0xA1; b2 <= 0xFE; ++b2) n += _yx_kor_glyphs((unsigned char)b1, (unsigned char)b2, glyphs);
    g_glyph_sink = n;
}

void text_rows() {
    for (unsigned i = 0; i < sizeof g_kor_font; ++i) g_kor_font[i] = (unsigned char)rnd();
    for (unsigned i = 0; i < sizeof g_eng_font; ++i) g_eng_font[i] = (unsigned char)rnd();
    BGFONTINFO f = {16, 16, 8, 16, 0, 0};
    YxFontInit(&f);
    YxFontResSet(g_kor_font, g_eng_font);
    for (int i = 0; i < 10; ++i) {
        g_kor_text[2 * i] = (unsigned char)(0xB0 + (i * 7) % 25);
        g_kor_text[2 * i + 1] = (unsigned char)(0xA1 + (i * 29) % 94);
    }
    report("text.eng8", per_unit(w_eng_text8, 100, 100.0 * 20));
    report("text.kor8", per_unit(w_kor_text8, 100, 100.0 * 10));
    report("text.eng16", per_unit(w_eng_text16, 100, 100.0 * 20));
    report("text.kor16", per_unit(w_kor_text16, 100, 100.0 * 10));
    report("text.compose", per_unit(w_compose, 4, 4.0 * 25 * 94));
}

// ---- Mixing rows -------------------------------------------------------------------

const int kFrames = 192 / 2;  // the frames of one stereo mix buffer
const int kMixCalls = 200;
unsigned char g_samples[4][kFrames * kMixCalls * 2 + 64];
short g_mixbuf[YXFW_SNDBUF_UNITS * 2];
SNDMIXER g_ch[MAX_PCMCHANNEL];
int g_channels;
int (*g_kernel)(short*, SNDMIXER*, int);

void start_channels() {
    memset(g_ch, 0, sizeof g_ch);
    for (int i = 0; i < g_channels; ++i) {
        g_ch[i].i_ptr = g_ch[i].c_ptr = g_samples[i];
        g_ch[i].i_length = g_ch[i].c_length = kFrames * kMixCalls;
        g_ch[i].repeatflag = 1;
    }
}

void w_mix() {
    for (int k = 0; k < kMixCalls; ++k) g_kernel(g_mixbuf, g_ch, kFrames);
}

void mixing_rows() {
    for (auto& ch : g_samples)
        for (unsigned i = 0; i < sizeof ch; ++i) ch[i] = (unsigned char)rnd();
    struct {
        const char* name;
        int (*fn)(short*, SNDMIXER*, int);
    } kernels[] = {{"mono8", _YxPcmMixingMono8},
                   {"mono16", _YxPcmMixingMono16},
                   {"stereo8", _YxPcmMixingStereo8},
                   {"stereo16", _YxPcmMixingStereo16}};
    for (auto& k : kernels) {
        g_kernel = k.fn;
        for (int n = 1; n <= MAX_PCMCHANNEL; ++n) {
            g_channels = n;
            start_channels();
            char key[32];
            snprintf(key, sizeof key, "mix.%s.%d", k.name, n);
            report(key, per_unit(w_mix, 4, 4.0 * kMixCalls * kFrames));
        }
    }
}

// ---- Music rows: the player's voices ---------------------------------------------
// 16 voices sounding a long sine (no voice ends during the run), rendered a
// chunk at a time as the sound thread renders them; per voice and frame.

const int kMusicVoices = 16;
const uint32_t kMusicSamples = 4 * 22050;
alignas(4) unsigned char g_music_font[2 * kMusicSamples + 8192];
MidiFont g_music;
MidiSynth g_synth;
int g_music_acc[2 * SNDMIXING_UNIT];
int g_music_stereo;
const int kMusicChunks = 100;

void start_voices(bool voices, bool panned) {
    midi_synth_reset(&g_synth, &g_music, 22050);
    for (int i = 0; voices && i < kMusicVoices; ++i) {
        if (panned) {
            MidiEvent pan = {MIDI_EV_CHANNEL, (unsigned char)(0xB0 | i), 10, (unsigned char)(i < 8 ? 20 : 100), 0};
            midi_synth_event(&g_synth, &pan);
        }
        MidiEvent on = {MIDI_EV_CHANNEL, (unsigned char)(0x90 | i), (unsigned char)(40 + 2 * i), 100, 0};
        midi_synth_event(&g_synth, &on);
    }
}

void w_music() {
    for (int c = 0; c < kMusicChunks; ++c) {
        memset(g_music_acc, 0, sizeof g_music_acc);
        midi_synth_render(&g_synth, g_music_acc, SNDMIXING_UNIT, g_music_stereo);
    }
}

void music_rows() {
    tiny_font(g_music_font, kMusicSamples, 22050.0 / 440.0);
    if (midi_font_check(g_music_font, tiny_font_size(kMusicSamples), &g_music) != 0) {
        printf("cost-error the music font was refused\n");
        return;
    }
    struct {
        const char* key;
        int stereo;
        bool panned;
    } kinds[] = {{"music.mono", 0, false}, {"music.stereo", 1, false}, {"music.stereo_panned", 1, true}};
    for (auto& k : kinds) {
        g_music_stereo = k.stereo;
        const double frames = 4.0 * kMusicChunks * SNDMIXING_UNIT;
        start_voices(false, false);
        double empty = per_unit(w_music, 4, frames);
        start_voices(true, k.panned);
        double full = per_unit(w_music, 4, frames);
        if (midi_synth_active(&g_synth) != kMusicVoices) printf("cost-error %s: a voice ended early\n", k.key);
        report(k.key, (full - empty) / kMusicVoices);
    }
}

// ---- Storage rows --------------------------------------------------------------------

alignas(4) unsigned char g_half[256];
unsigned char g_ecc[3];
void w_ecc_encode() {
    for (int i = 0; i < 100; ++i) sm_ECCEncode(g_half, g_ecc);
}
void w_ecc_decode() {
    for (int i = 0; i < 100; ++i) sm_ECCDecode(g_half, g_ecc);
}

// DI_32M (room for a folder of 1000 files): 2048 blocks of 32 pages of
// 512 + 16 bytes behind a 1024-byte header.
const unsigned kImage = 1024 + 2048u * 32u * 528u;
unsigned char g_card[kImage];
const unsigned kFileBytes = 64 * 1024;
unsigned char g_file[kFileBytes];

void w_file_write() {
    F_HANDLE h;
    YxFileCreate("yx:\\bench.bin", ALWAYS_CREATE, &h);
    YxFileWrite(h, g_file, kFileBytes);
    YxFileClose(h);
}
void w_file_read() {
    F_HANDLE h;
    udword got = 0;
    YxFileOpen("yx:\\bench.bin", OPEN_R, &h);
    YxFileRead(h, g_file, kFileBytes, &got);
    YxFileClose(h);
}

// The flash emulation's share: the card hooks timed from inside. Each call
// is far shorter than a timer tick, but the ticks that fall inside the calls
// add up to their instructions, as the tick boundaries fall anywhere.
unsigned g_hook_kilo;
void (*g_write_real)(ubyte);
ubyte (*g_read_real)(void);
void (*g_busy_real)(void);
void timed_write(ubyte b) {
    unsigned t = kilo_now();
    g_write_real(b);
    g_hook_kilo += kilo_now() - t;
}
ubyte timed_read(void) {
    unsigned t = kilo_now();
    ubyte b = g_read_real();
    g_hook_kilo += kilo_now() - t;
    return b;
}
void timed_busy(void) {
    unsigned t = kilo_now();
    g_busy_real();
    g_hook_kilo += kilo_now() - t;
}

double emulation_share(work_fn fn, unsigned reps, double units) {
    g_write_real = sm_write_yx40;
    g_read_real = sm_read_yx40;
    g_busy_real = sm_busy_yx40;
    sm_write_yx40 = timed_write;
    sm_read_yx40 = timed_read;
    sm_busy_yx40 = timed_busy;
    g_hook_kilo = 0;
    for (unsigned i = 0; i < reps; ++i) fn();
    sm_write_yx40 = g_write_real;
    sm_read_yx40 = g_read_real;
    sm_busy_yx40 = g_busy_real;
    return (double)g_hook_kilo * 1000.0 / units;
}

char g_path[32];
unsigned g_listed;
void w_list() {
    YXDIRENTRY e[8];
    udword got = 0;
    g_listed = 0;
    for (udword at = 0;; at += got) {
        ERR_CODE err = YxDirEnumList(g_path, at, 8, e, &got);
        g_listed += got;
        if (err != SM_OK) break;
    }
}

void storage_rows() {
    for (unsigned i = 0; i < sizeof g_half; ++i) g_half[i] = (unsigned char)rnd();
    sm_ECCEncode(g_half, g_ecc);
    report("ecc.encode", per_unit(w_ecc_encode, 10, 1000.0));
    report("ecc.decode", per_unit(w_ecc_decode, 10, 1000.0));

    memset(g_card, 0, 1024);
    g_card[0] = 0xEC;  // maker
    g_card[1] = 0x75;  // 32 MB, 3.3 V
    memset(g_card + 1024, 0xFF, kImage - 1024);
    yxhost_card_insert_memory(g_card, kImage);
    udword bad = 0;
    if (YxFatInit() != SM_OK || YxFormat("yx:", FORMAT_NORMAL, &bad) != SM_OK) {
        printf("cost-error the card could not be formatted\n");
        return;
    }
    for (unsigned i = 0; i < kFileBytes; ++i) g_file[i] = (unsigned char)rnd();
    const double bytes = 4.0 * kFileBytes;
    report("file.write", per_unit(w_file_write, 4, bytes));
    report("file.write.flash", emulation_share(w_file_write, 5, 5.0 * kFileBytes));
    report("file.read", per_unit(w_file_read, 4, bytes));
    report("file.read.flash", emulation_share(w_file_read, 5, 5.0 * kFileBytes));

    for (int n : {100, 1000}) {
        snprintf(g_path, sizeof g_path, "yx:\\d%d", n);
        YxDirCreate(g_path, 0);
        for (int i = 0; i < n; ++i) {
            char name[48];
            snprintf(name, sizeof name, "%s\\f%d.dat", g_path, i);
            F_HANDLE h;
            if (YxFileCreate(name, NOT_IF_EXIST, &h) == SM_OK) YxFileClose(h);
        }
        char key[32];
        snprintf(key, sizeof key, "list.%d", n);
        const double per_entry = per_unit(w_list, 2, 2.0 * (n + 2));
        if (g_listed != (unsigned)n + 2) printf("cost-error %s lists %u entries\n", key, g_listed);
        report(key, per_entry);
    }
    yxhost_card_eject();
}

// ---- Kernel rows -----------------------------------------------------------------------

void switch_to(int i) {
    ARMDisableInterrupt();
    _yx_highest_thread = &_yx_thread_list[i];
    YxTaskSW();
    ARMEnableInterrupt();
}

void partner_switch() {
    for (;;) switch_to(H_THREAD_YXMAIN);
}

void partner_handoff() {
    for (;;) {
        _yx_os_res_lock(YXOS_RESID_GDI);
        switch_to(H_THREAD_YXMAIN);
        _yx_os_res_unlock(YXOS_RESID_GDI);
    }
}

const unsigned kPairs = 20000;
void w_switch_pairs() {
    for (unsigned i = 0; i < kPairs; ++i) switch_to(H_THREAD_TMR0);
}
void w_handoffs() {
    for (unsigned i = 0; i < kPairs; ++i) {
        _yx_os_res_lock(YXOS_RESID_GDI);
        switch_to(H_THREAD_TMR1);
        _yx_os_res_unlock(YXOS_RESID_GDI);
    }
}

// A thread's stores to a heap block that lies right below its stack: the
// stack guard makes that memory read-only while the thread runs, so each
// store faults and the data abort handler carries it out.
const unsigned kGuardedStores = 4000;
const unsigned kBelowBytes = 1024;
volatile unsigned* g_below;
volatile bool g_guarded_done;
double g_guarded_cost;

void w_guarded_stores() {
    for (unsigned i = 0; i < kGuardedStores; ++i) g_below[i % (kBelowBytes / 4)] = i;
}

void timer_guarded_stores() {
    g_guarded_cost = per_unit(w_guarded_stores, 1, kGuardedStores);
    g_guarded_done = true;
    YxTimerKill(2);
}

void guarded_store_row() {
    g_below = (volatile unsigned*)yx_mem_func.malloc(kBelowBytes);
    YxTimerOptSet(2, 500, 0, timer_guarded_stores);
    YxTimerSet(2);
    const char* stack = (const char*)_yx_thread_list[H_THREAD_TMR2].init_stack_ptr;
    if (stack < (const char*)g_below || stack - ((const char*)g_below + kBelowBytes) > 64)
        printf("cost-error the timer's stack is not right above the block\n");
    while (!g_guarded_done) YxThreadSleep(1);
    report("kernel.guarded_store", g_guarded_cost);
    yx_mem_func.free((void*)g_below);
}

void kernel_rows() {
    YxTimerOptSet(0, 500, 0, partner_switch);
    YxTimerSet(0);
    YxThreadSleep(2);
    report("kernel.switch_pair", per_unit(w_switch_pairs, 1, kPairs));
    YxTimerKill(0);
    YxTimerOptSet(1, 500, 0, partner_handoff);
    YxTimerSet(1);
    YxThreadSleep(2);
    // One pass holds two hand-offs (and the switches between them).
    report("kernel.handoff", per_unit(w_handoffs, 1, 2.0 * kPairs));
    YxTimerKill(1);
    guarded_store_row();
}

}  // namespace

void YxMain(void*) {
    clock_start();
    drawing_rows();
    text_rows();
    mixing_rows();
    music_rows();
    storage_rows();
    kernel_rows();
    printf("cost-end\n");
}
