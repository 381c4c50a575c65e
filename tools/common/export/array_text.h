// Values of a C array initialiser in the sound text forms: each value as
// FMT ("0x%02X, "), and every PER_LINE-th value as FMT_EOL ("0x%02X,\n"),
// which ends the line.
#pragma once

#include "export/out_file.h"

namespace yx {

class ArrayText {
public:
    ArrayText(OutFile& out, const char* fmt, const char* fmt_eol, unsigned per_line)
        : out_(out), fmt_(fmt), fmt_eol_(fmt_eol), per_line_(per_line) {}

    void value(unsigned v) {
        ++column_;
        if (column_ == per_line_) {
            column_ = 0;
            out_.textf(fmt_eol_, v);
        } else {
            out_.textf(fmt_, v);
        }
    }

private:
    OutFile& out_;
    const char* fmt_;
    const char* fmt_eol_;
    unsigned per_line_;
    unsigned column_ = 0;
};

// The two value styles of the sound exports.
inline ArrayText byte_array_text(OutFile& out, unsigned per_line = 100) {
    return ArrayText(out, "0x%02X, ", "0x%02X,\n", per_line);
}
inline ArrayText word_array_text(OutFile& out) {
    return ArrayText(out, "0x%04x, ", "0x%04x,\n", 100);
}

}  // namespace yx
