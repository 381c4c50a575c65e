// Any bytes through the MIDI inspection, the conversion (both forms) and
// the raw copy; the converted stream must end with its closing 0xFF.
#include <cstdlib>
#include <vector>

#include "midi/midi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    yx::midi::inspect_midi_bytes(data, size, lines);
    for (yx::OutForm form : {yx::OutForm::Binary, yx::OutForm::Text}) {
        yx::OutFile out;
        out.open_memory(form);
        uint32_t n = yx::midi::write_converted_sbg(data, size, out, "fuzz");
        out.close();
        if (form == yx::OutForm::Binary && (out.memory().size() != 8u + n || out.memory().back() != 0xFF))
            std::abort();
        yx::OutFile raw;
        raw.open_memory(form);
        yx::midi::write_raw_sbg(data, size, raw, "fuzz");
        raw.close();
    }
    return 0;
}
