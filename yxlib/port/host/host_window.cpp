// The interactive runner: between short slices of machine time it reads the
// keyboard into the key pad, shows the LCD when it was flipped and hands
// what the sound hardware played to an SDL audio queue. The machine runs on
// the deterministic clock, each slice held back until the wall clock has
// caught up with it, so the window's run advances the same machine time
// as a headless run and a recorded session replays exactly. Everything
// runs on the host thread that runs the machine, so no state is shared
// with another thread (SDL's queued audio needs no callback).
#include "host_window.h"

#include <cstdio>
#include <ctime>

#include "host_gfx.h"
#include "host_sound.h"
#include "runner.h"
#include "yxhost.h"
#include "yxstdlib.h"

#ifdef YXHOST_HAVE_SDL2
#include <SDL.h>

#include <vector>

namespace {

constexpr uint64_t kSliceNs = 10'000'000;       // machine time between looks at the window
constexpr uint32_t kHoldLastFrameMs = 1000;     // after YxMain returned
constexpr unsigned kMaxQueuedMs = 500;          // sound queued for the speakers at most
constexpr uint64_t kMaxLagNs = 250'000'000;      // machine time may fall behind the wall clock

struct KeyMap {
    SDL_Keycode key;
    int bit;
};
const KeyMap kKeyMap[] = {
    {SDLK_LEFT, YXC_VK_LEFT},     {SDLK_RIGHT, YXC_VK_RIGHT}, {SDLK_UP, YXC_VK_UP},
    {SDLK_DOWN, YXC_VK_DOWN},     {SDLK_RETURN, YXC_VK_ENTER}, {SDLK_KP_ENTER, YXC_VK_ENTER},
    {SDLK_SPACE, YXC_VK_START},   {SDLK_TAB, YXC_VK_SELECT},  {SDLK_BACKSPACE, YXC_VK_SELECT},
    {SDLK_F1, YXC_VK_F1},         {SDLK_F2, YXC_VK_F2},       {SDLK_F3, YXC_VK_F3},
    {SDLK_q, YXC_VK_F1},          {SDLK_w, YXC_VK_F2},        {SDLK_e, YXC_VK_F3},
};

int key_bit(SDL_Keycode key) {
    for (const KeyMap& k : kKeyMap)
        if (k.key == key) return k.bit;
    return 0;
}

// ---- Sound -----------------------------------------------------------------

struct Audio {
    SDL_AudioDeviceID dev = 0;
    int rate = 0;
    int channels = 0;
    bool failed = false;  // told the user once; plays silently from then on
};
Audio s_audio;

void audio_open(int channels, int rate) {
    if (s_audio.dev) SDL_CloseAudioDevice(s_audio.dev);
    s_audio.dev = 0;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = (Uint8)channels;
    want.samples = 1024;
    s_audio.dev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    s_audio.rate = rate;
    s_audio.channels = channels;
    if (!s_audio.dev) {
        std::fprintf(stderr, "yxrun: --window: no sound (%s); running silently\n", SDL_GetError());
        s_audio.failed = true;
        return;
    }
    SDL_PauseAudioDevice(s_audio.dev, 0);
}

void on_sound(const short* units, size_t frames, int channels, int rate, void*) {
    if (s_audio.failed) return;
    if (!s_audio.dev || rate != s_audio.rate || channels != s_audio.channels) audio_open(channels, rate);
    if (!s_audio.dev) return;
    const Uint32 bytes = (Uint32)(frames * (size_t)channels * sizeof(short));
    const Uint32 limit = (Uint32)((uint64_t)rate * (unsigned)channels * sizeof(short) * kMaxQueuedMs / 1000);
    // The machine can run ahead of the speakers (or the device can stall):
    // drop what would pile up rather than let the sound lag further.
    if (SDL_GetQueuedAudioSize(s_audio.dev) > limit) return;
    SDL_QueueAudio(s_audio.dev, units, bytes);
}

// ---- Window ----------------------------------------------------------------

struct Window {
    SDL_Window* win = nullptr;
    SDL_Renderer* ren = nullptr;
    SDL_Texture* tex = nullptr;
    std::vector<unsigned char> rgb = std::vector<unsigned char>(YXC_LCD_WIDTH * YXC_LCD_HEIGHT * 3);
    unsigned shown_flips = ~0u;
};

bool window_open(Window& w, int scale) {
    w.win = SDL_CreateWindow("YX40", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             YXC_LCD_WIDTH * scale, YXC_LCD_HEIGHT * scale, 0);
    if (w.win) w.ren = SDL_CreateRenderer(w.win, -1, 0);
    if (w.ren) {
        SDL_RenderSetLogicalSize(w.ren, YXC_LCD_WIDTH, YXC_LCD_HEIGHT);
        w.tex = SDL_CreateTexture(w.ren, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                  YXC_LCD_WIDTH, YXC_LCD_HEIGHT);
    }
    if (!w.tex) std::fprintf(stderr, "yxrun: --window: cannot open a window: %s\n", SDL_GetError());
    return w.tex != nullptr;
}

void window_close(Window& w) {
    if (w.tex) SDL_DestroyTexture(w.tex);
    if (w.ren) SDL_DestroyRenderer(w.ren);
    if (w.win) SDL_DestroyWindow(w.win);
}

// Shows the LCD when the application flipped since the last look.
void window_show(Window& w) {
    unsigned flips = yxhost_gfx_flips();
    if (flips == w.shown_flips) return;
    w.shown_flips = flips;
    yxhost_gfx_lcd_rgb(w.rgb.data());
    SDL_UpdateTexture(w.tex, nullptr, w.rgb.data(), YXC_LCD_WIDTH * 3);
    SDL_RenderClear(w.ren);
    SDL_RenderCopy(w.ren, w.tex, nullptr, nullptr);
    SDL_RenderPresent(w.ren);
}

// F12: the LCD as the window shows it, named by the kernel tick.
void save_screen() {
    char name[32];
    std::snprintf(name, sizeof name, "tick%08u.png", (unsigned)yxhost_ticks());
    if (yxhost_gfx_screenshot(name) == 0)
        std::printf("yxrun: saved the screen as %s\n", name);
    else
        std::fprintf(stderr, "yxrun: cannot write screenshot '%s'\n", name);
    std::fflush(stdout);
}

// Reads pending events into the key pad; false when the window was closed.
bool window_events(Window& w, int& keys) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) return false;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
            w.shown_flips = ~0u;  // draw again
        if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) continue;
        if (e.key.keysym.sym == SDLK_ESCAPE) return false;
        if (e.key.keysym.sym == SDLK_F12) {
            if (e.type == SDL_KEYDOWN && !e.key.repeat) save_screen();
            continue;
        }
        int bit = key_bit(e.key.keysym.sym);
        keys = e.type == SDL_KEYDOWN ? keys | bit : keys & ~bit;
    }
    return true;
}

uint64_t wall_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

// Holds the machine back until the wall clock has caught up with its time.
// A machine slower than the wall clock runs on as fast as it can, falling
// behind by kMaxLagNs at most: it does not race to make up a stall.
struct Pacer {
    uint64_t wall_base = wall_ns();
    uint64_t machine_base = yxhost_now_ns();

    void wait() {
        const uint64_t machine = yxhost_now_ns() - machine_base;
        const uint64_t wall = wall_ns() - wall_base;
        if (wall > machine + kMaxLagNs) wall_base += wall - machine - kMaxLagNs;
        if (machine > wall) SDL_Delay((Uint32)((machine - wall) / 1000000));
    }
};

}  // namespace

bool yxhost_window_built(void) { return true; }

// SDL falls back to a driver without a screen when there is no display;
// that counts as no display unless the user asked for it by name.
bool has_display(void) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (SDL_getenv("SDL_VIDEODRIVER")) return true;
    return driver && SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0;
}

// Without a display to connect to, SDL's drivers would print their own
// complaints before failing; the kit's message says it all.
bool display_named() {
    return SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY") || SDL_getenv("SDL_VIDEODRIVER");
}

void quiet_log(void*, int, SDL_LogPriority, const char*) {}

int yxhost_window_run(int scale) {
    if (!display_named()) {
        std::fprintf(stderr, "yxrun: --window: no display to open a window on (set DISPLAY or WAYLAND_DISPLAY)\n");
        return 1;
    }
    SDL_LogOutputFunction log_fn = nullptr;
    void* log_ctx = nullptr;
    SDL_LogGetOutputFunction(&log_fn, &log_ctx);
    SDL_LogSetOutputFunction(quiet_log, nullptr);
    const int video = SDL_Init(SDL_INIT_VIDEO);
    SDL_LogSetOutputFunction(log_fn, log_ctx);
    if (video != 0 || !has_display()) {
        std::fprintf(stderr, "yxrun: --window: no display to open a window on (%s)\n",
                     SDL_WasInit(SDL_INIT_VIDEO) ? "set DISPLAY or WAYLAND_DISPLAY" : SDL_GetError());
        SDL_Quit();
        return 1;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "yxrun: --window: no sound (%s); running silently\n", SDL_GetError());
        s_audio.failed = true;
    }
    Window w;
    if (!window_open(w, scale)) {
        window_close(w);
        SDL_Quit();
        return 1;
    }
    yxhost_sound_set_sink(on_sound, nullptr);

    int status = 0, keys = 0;
    bool open = true;
    Pacer pacer;
    for (;;) {
        int r = yxhost_run_until_ns(yxhost_now_ns() + kSliceNs);
        int before = keys;
        open = window_events(w, keys);
        // From the next tick on, as a key script line would; a key script
        // holds until the keyboard moves.
        if (keys != before) yxhost_runner_keys_held(keys);
        window_show(w);
        if (!open) {
            // Closed: the run ends where a replay told to stop at the next
            // tick ends.
            if (r == YXHOST_RUN_TICKS) r = yxhost_run_ticks(1);
            status = r == YXHOST_RUN_MAIN_RETURNED ? 0 : yxhost_run_verdict(r);
            break;
        }
        status = yxhost_run_verdict(r);
        if (status) break;
        if (r == YXHOST_RUN_MAIN_RETURNED) {
            // Leave the last picture up for a moment (or until closed).
            uint32_t until = SDL_GetTicks() + kHoldLastFrameMs;
            while (SDL_GetTicks() < until && window_events(w, keys)) {
                window_show(w);
                SDL_Delay(20);
            }
            break;
        }
        pacer.wait();
    }
    yxhost_sound_set_sink(nullptr, nullptr);
    if (s_audio.dev) SDL_CloseAudioDevice(s_audio.dev);
    s_audio = Audio{};
    window_close(w);
    SDL_Quit();
    return status;
}

#else  // built without SDL2

bool yxhost_window_built(void) { return false; }

int yxhost_window_run(int) {
    std::fprintf(stderr, "yxrun: --window: this runner was built without SDL2 (install libsdl2-dev and rebuild)\n");
    return 1;
}

#endif

const char* yxhost_window_key_help(void) {
    return "keys: arrows, Enter = ENTER, Space = START, Tab or Backspace = SELECT,\n"
           "                  F1 F2 F3 (or Q W E) = F1 F2 F3; Esc closes the window";
}
