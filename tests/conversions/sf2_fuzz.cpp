// Any bytes as a SoundFont 2 file: the reader, and for what it accepts the
// resampling build of every preset into a font in memory-backed scratch.
#include <cstdint>

#include "scratch_file.h"
#include "soundfont/sf2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    yx::soundfont::Sf2File sf2;
    if (!yx::soundfont::read_sf2(data, size, &sf2)) return 0;
    size_t samples = 0;
    for (const auto& p : sf2.presets) samples += p.zones.size();
    if (samples > 64) return 0;  // keep each run short
    const std::string& out = yxtest::scratch_file("sf2_fuzz", "font.gmf");
    yx::soundfont::build_from_sf2(sf2, {}, out);
    std::remove(out.c_str());
    std::remove(yx::soundfont::editing_path_for(out).c_str());
    return 0;
}
