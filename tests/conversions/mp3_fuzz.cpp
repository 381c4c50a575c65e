// Any bytes through the MP3 frame walk and, when it accepts them, the list
// lines and the ".smp" export of both forms.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sound/mp3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    yx::sound::Mp3Info info;
    if (!yx::sound::inspect_mp3_bytes(data, size, info)) return 0;
    // The walk counts frame lengths, so only the last frame may reach past
    // the end, by less than the longest frame.
    if (info.total_bytes < 0 || static_cast<size_t>(info.total_bytes) > size + 8192) std::abort();
    yx::sound::mp3_info_lines(info);
    for (yx::OutForm form : {yx::OutForm::Binary, yx::OutForm::Text}) {
        FILE* src = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (!src) return 0;
        yx::OutFile out;
        out.open_memory(form);
        uint32_t words = yx::sound::write_smp(src, info, out, "fuzz", nullptr);
        std::fclose(src);
        out.close();
        if (form == yx::OutForm::Binary && out.memory().size() != 132u + 4u * words) std::abort();
    }
    return 0;
}
