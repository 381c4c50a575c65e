// Finishing a run's outputs on the host with the host runner's own code:
// the panel's picture (lcd_picture), PNG and WAV writers.
#include "arm_outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "arm_lcd.h"
#include "host_gfx.h"
#include "host_wav.h"
#include "lcd_picture.h"

namespace {

const double kNsPerInstruction = 32.0;
const uint32_t kStatsEnd = 0xFFFFFFFFu;  // then the run's machine time (the program writes it)

struct Reader {
    FILE* f;
    bool read(void* p, size_t n) { return std::fread(p, 1, n, f) == n; }
};

// One picture record into RGB; false at the end of the records or when a
// record is damaged (`damaged` set). `pixels` carries the buffer from one
// record to the next (a palette change keeps it).
bool next_picture(Reader& r, std::vector<unsigned char>& pixels, std::vector<unsigned char>& rgb,
                  YxArmPicture& h, bool& damaged) {
    unsigned int pal[256];
    damaged = false;
    if (!r.read(&h, sizeof h)) return false;
    damaged = std::memcmp(h.magic, "YXLF", 4) != 0 || !r.read(pal, sizeof pal) || h.bytes > (64u << 20);
    if (damaged) return false;
    if (!h.same_pixels) {
        pixels.resize(h.bytes);
        if (h.bytes && !r.read(pixels.data(), h.bytes)) {
            damaged = true;
            return false;
        }
    }
    std::vector<unsigned short> frame((size_t)YXLCD_W * YXLCD_H);
    yxlcd_capture(pixels.empty() ? nullptr : pixels.data(), (int)h.buf_w, (int)h.buf_h, (int)h.bpp, frame.data());
    rgb.resize((size_t)YXLCD_W * YXLCD_H * 3);
    yxlcd_frame_rgb(frame.data(), h.bpp == 16, pal, rgb.data());
    return true;
}

bool refuse(const char* what, const std::string& path, const char* why) {
    std::fprintf(stderr, "yxarm: cannot write %s '%s': %s\n", what, path.c_str(), why);
    return false;
}

double percentile(const std::vector<uint32_t>& sorted, double p) {
    size_t i = (size_t)(p * (double)(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

}  // namespace

bool yxarm_write_screenshot(const std::string& record, const std::string& png, bool quiet_if_incomplete) {
    FILE* f = std::fopen(record.c_str(), "rb");
    if (!f) return quiet_if_incomplete || refuse("screenshot", png, "the program wrote no picture");
    Reader r{f};
    std::vector<unsigned char> pixels, rgb;
    YxArmPicture h;
    bool damaged = false;
    bool ok = next_picture(r, pixels, rgb, h, damaged);
    std::fclose(f);
    if (!ok) return quiet_if_incomplete || refuse("screenshot", png, "the program's picture is incomplete");
    if (yxhost_png_write_rgb(png.c_str(), YXLCD_W, YXLCD_H, rgb.data()) != 0)
        return refuse("screenshot", png, std::strerror(errno));
    return true;
}

// Frame KK of kernel tick T is DIR/tickTTTTTTTT-KK.png, as the host runner
// names them.
bool yxarm_write_frames(const std::string& records, const std::string& dir) {
    FILE* f = std::fopen(records.c_str(), "rb");
    if (!f) return true;  // nothing was flipped
    Reader r{f};
    std::vector<unsigned char> pixels, rgb;
    YxArmPicture h;
    bool damaged = false, ok = true, first = true;
    unsigned tick = 0, in_tick = 0;
    while (ok && next_picture(r, pixels, rgb, h, damaged)) {
        if (first || h.tick != tick) in_tick = 0;
        first = false;
        tick = h.tick;
        char name[40];
        std::snprintf(name, sizeof name, "/tick%08u-%02u.png", tick, ++in_tick);
        if (yxhost_png_write_rgb((dir + name).c_str(), YXLCD_W, YXLCD_H, rgb.data()) != 0)
            ok = refuse("frame", dir + name, std::strerror(errno));
    }
    std::fclose(f);
    if (damaged) return refuse("frames into", dir, "a frame the program wrote is incomplete");
    return ok;
}

// The sound record: blocks of four words (kind: 0 frames, whose 16-bit
// units follow, 1 silence, 2 the file's layout; channels, rate, frames),
// as the board's sound hardware played them, true to time.
bool yxarm_write_wav(const std::string& record, const std::string& wav) {
    if (!yxhost_wav_open(wav.c_str())) return false;
    bool damaged = false;
    if (FILE* f = std::fopen(record.c_str(), "rb")) {
        Reader r{f};
        uint32_t head[4];
        std::vector<short> units;
        while (!damaged && r.read(head, sizeof head)) {
            const uint32_t kind = head[0], channels = head[1], rate = head[2], frames = head[3];
            damaged = kind > 2 || frames > (1u << 24) || (kind != 1 && (channels < 1 || channels > 2));
            if (damaged) break;
            if (kind == 1) {
                yxhost_wav_silence(frames);
            } else if (kind == 2) {
                yxhost_wav_layout((int)channels, (int)rate);
            } else {
                units.resize((size_t)frames * channels);
                damaged = !r.read(units.data(), units.size() * sizeof(short));
                if (!damaged) yxhost_wav_write(units.data(), frames, (int)channels, (int)rate);
            }
        }
        std::fclose(f);
    }
    bool closed = yxhost_wav_close();
    if (damaged) return refuse("sound file", wav, "the program's sound record is incomplete");
    return closed;
}

void yxarm_print_figures(const std::string& stats, double wall_s) {
    std::vector<uint32_t> us;
    if (FILE* f = std::fopen(stats.c_str(), "rb")) {
        uint32_t block[1024];
        size_t n;
        while ((n = std::fread(block, sizeof block[0], 1024, f)) > 0) us.insert(us.end(), block, block + n);
        std::fclose(f);
    }
    // The run's machine time follows the end marker.
    auto end = std::find(us.begin(), us.end(), kStatsEnd);
    if (end != us.end() && end + 1 != us.end() && wall_s > 0) {
        double machine_s = end[1] / 1e6;
        std::fprintf(stderr, "yxarm: %.2f s of the console's time took %.2f s here (%.1f times real time)\n",
                     machine_s, wall_s, machine_s / wall_s);
    }
    us.erase(end, us.end());
    // The first entry is the start-up's time up to the first flip.
    std::fprintf(stderr, "yxarm: %zu frames flipped\n", us.size());
    if (us.size() < 2) return;
    us.erase(us.begin());
    std::sort(us.begin(), us.end());
    const double per_us = 1000.0 / kNsPerInstruction;
    const double median = percentile(us, 0.5), p95 = percentile(us, 0.95), max = us.back();
    std::fprintf(stderr,
                 "yxarm: instructions per frame (between flips, idle time left out): median %.0f, "
                 "95th percentile %.0f, maximum %.0f\n",
                 median * per_us, p95 * per_us, max * per_us);
    std::fprintf(stderr,
                 "yxarm: at the console's clock (32 ns an instruction): median %.2f ms, 95th percentile "
                 "%.2f ms, maximum %.2f ms a frame\n",
                 median / 1000, p95 / 1000, max / 1000);
    for (int fps : {30, 60}) {
        const double budget_us = 1e6 / fps;
        size_t within = (size_t)(std::upper_bound(us.begin(), us.end(), (uint32_t)budget_us) - us.begin());
        if (within == us.size())
            std::fprintf(stderr, "yxarm: %d frames a second hold: every frame within %.1f ms\n", fps, budget_us / 1000);
        else
            std::fprintf(stderr, "yxarm: %d frames a second do not hold: %zu of %zu frames within %.1f ms\n", fps,
                         within, us.size(), budget_us / 1000);
    }
}
