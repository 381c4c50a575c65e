/*
 * Stores a source file's bytes unaltered behind their length, either as a tagged binary file or as
 * C array text whose length is patched in once the data is out.
 */
#include <cstdio>
#include <string>

#include "export/array_text.h"
#include "midi/midi.h"

namespace yx::midi {

void write_raw_sbg(const uint8_t* data, size_t n, OutFile& out, const std::string& name) {
    const uint32_t len = static_cast<uint32_t>(n);
    if (out.form() == OutForm::Binary) {
        out.write("sbg ", 4);
        // The outer size also counts the length word after it: 100 data bytes give 104, then 100.
        out.put_u32le(len + 4);
        out.put_u32le(len);
        out.write(data, n);
        return;
    }
    out.textf("const unsigned char %s[] = {\n", name.c_str());
    // A line of blanks keeps room for the length, filled in at the end.
    const uint64_t reserved = out.written();
    out.text(std::string(256, ' '));
    out.text("\n");
    ArrayText values = byte_array_text(out, 32);
    for (size_t i = 0; i < n; ++i) values.value(data[i]);
    out.text("};");
    char len_text[32];
    // Low byte first: a length of 0x1234 becomes "0x34, 0x12, 0x00, 0x00,".
    int k = std::snprintf(len_text, sizeof len_text, "0x%02X, 0x%02X, 0x%02X, 0x%02X,", len & 0xFF,
                          (len >> 8) & 0xFF, (len >> 16) & 0xFF, len >> 24);
    out.patch(reserved, len_text, static_cast<size_t>(k));
}

}  // namespace yx::midi
