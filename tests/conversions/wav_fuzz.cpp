// Any bytes through the WAV inspection and, when the chunks describe 8 or
// 16-bit samples, the ".sef" export of both forms in both media.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sound/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    yx::sound::inspect_wav_bytes(data, size, lines);
    if (size == 0) return 0;
    for (yx::OutForm form : {yx::OutForm::Binary, yx::OutForm::Text}) {
        for (yx::Medium medium : {yx::Medium::Card, yx::Medium::Virtual}) {
            FILE* src = fmemopen(const_cast<uint8_t*>(data), size, "rb");
            if (!src) return 0;
            yx::sound::WavHeader h = yx::sound::read_wav_layout(src);
            if (!h.has_data || (h.bits != 8 && h.bits != 16) ||
                fseeko(src, static_cast<off_t>(h.data_offset), SEEK_SET) != 0) {
                std::fclose(src);
                return 0;
            }
            yx::OutFile out;
            out.open_memory(form);
            uint32_t taken = yx::sound::write_sef(src, h, out, medium, "fuzz", nullptr);
            std::fclose(src);
            out.close();
            // Never more than the file holds, rounded up to a whole word.
            if (taken > h.data_available + 1) std::abort();
        }
    }
    return 0;
}
