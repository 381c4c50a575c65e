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

struct Reader {
    FILE* f;
    bool read(void* p, size_t n) { return std::fread(p, 1, n, f) == n; }
};

// One picture record into RGB; false at the end of the records or when a
// record is damaged (`damaged` set).
bool next_picture(Reader& r, std::vector<unsigned char>& rgb, bool& damaged) {
    YxArmPicture h;
    unsigned int pal[256];
    damaged = false;
    if (!r.read(&h, sizeof h)) return false;
    damaged = std::memcmp(h.magic, "YXLF", 4) != 0 || !r.read(pal, sizeof pal);
    if (damaged) return false;
    std::vector<unsigned char> pixels(h.bytes);
    if (h.bytes && !r.read(pixels.data(), h.bytes)) {
        damaged = true;
        return false;
    }
    std::vector<unsigned short> frame((size_t)YXLCD_W * YXLCD_H);
    yxlcd_capture(h.bytes ? pixels.data() : nullptr, (int)h.buf_w, (int)h.buf_h, (int)h.bpp, frame.data());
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

bool yxarm_write_screenshot(const std::string& record, const std::string& png) {
    FILE* f = std::fopen(record.c_str(), "rb");
    if (!f) return refuse("screenshot", png, "the program wrote no picture");
    Reader r{f};
    std::vector<unsigned char> rgb;
    bool damaged = false;
    bool ok = next_picture(r, rgb, damaged);
    std::fclose(f);
    if (!ok) return refuse("screenshot", png, "the program's picture is incomplete");
    if (yxhost_png_write_rgb(png.c_str(), YXLCD_W, YXLCD_H, rgb.data()) != 0)
        return refuse("screenshot", png, std::strerror(errno));
    return true;
}

bool yxarm_write_frames(const std::string& records, const std::string& dir) {
    FILE* f = std::fopen(records.c_str(), "rb");
    if (!f) return true;  // nothing was flipped
    Reader r{f};
    std::vector<unsigned char> rgb;
    bool damaged = false, ok = true;
    for (unsigned n = 1; ok && next_picture(r, rgb, damaged); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%06u.png", n);
        if (yxhost_png_write_rgb((dir + name).c_str(), YXLCD_W, YXLCD_H, rgb.data()) != 0)
            ok = refuse("frame", dir + name, std::strerror(errno));
    }
    std::fclose(f);
    if (damaged) return refuse("frames into", dir, "a frame the program wrote is incomplete");
    return ok;
}

// The sound record: blocks of a header (channels, rate, frames) and the
// frames' 16-bit units, as the board's sound hardware played them.
bool yxarm_write_wav(const std::string& record, const std::string& wav) {
    if (!yxhost_wav_open(wav.c_str())) return false;
    if (FILE* f = std::fopen(record.c_str(), "rb")) {
        Reader r{f};
        uint32_t head[3];
        std::vector<short> units;
        while (r.read(head, sizeof head) && head[0] >= 1 && head[0] <= 2 && head[2] <= (1u << 20)) {
            units.resize((size_t)head[2] * head[0]);
            if (!r.read(units.data(), units.size() * sizeof(short))) break;
            yxhost_wav_write(units.data(), head[2], (int)head[0], (int)head[1]);
        }
        std::fclose(f);
    }
    return yxhost_wav_close();
}

void yxarm_print_figures(const std::string& stats) {
    std::vector<uint32_t> us;
    if (FILE* f = std::fopen(stats.c_str(), "rb")) {
        uint32_t block[1024];
        size_t n;
        while ((n = std::fread(block, sizeof block[0], 1024, f)) > 0) us.insert(us.end(), block, block + n);
        std::fclose(f);
    }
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
