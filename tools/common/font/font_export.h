// Bitmap font export: a raw PC bitmap font (glyphs of H rows, each row
// (W + 7) / 8 bytes, most significant bit leftmost) becomes a console font
// resource of column bytes, bottom row first, as a "gft " file or C source.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "export/out_file.h"
#include "export/outcome.h"

namespace yx::font {

enum FontError {
    kFontOk = 0,
    kFontBadNumbers,   // width, height or count not above 0 (or absurdly large)
    kFontNoName,       // empty export name
    kFontNoSource,     // no imported font file
    kFontCannotCreate, // target cannot be written
};

struct FontExportOptions {
    int width = 0;
    int height = 0;
    int count = 0;
    OutForm form = OutForm::Text;
    bool ascii = true;     // only changes the comment of the text form
    bool append = false;   // the same-name dialog answered Append
    std::string export_name;
};

// Checks the numbers and the name before anything is asked or written.
Outcome check_font_options(const FontExportOptions& opt);

// Bytes of one source glyph, and of one converted glyph.
size_t source_glyph_size(int width, int height);
size_t resource_glyph_size(int width, int height);

// Turns one glyph of rows (source_glyph_size bytes) into columns
// (resource_glyph_size bytes appended to OUT).
void glyph_to_columns(const uint8_t* rows, int width, int height, std::vector<uint8_t>& out);

// Converts up to opt.count glyphs from SRC into OUT (already open in the
// option's form). Returns the number of glyph bytes written.
uint32_t convert_font(FILE* src, OutFile& out, const FontExportOptions& opt);

// The whole export: checks, opens both files, converts, reports.
Outcome export_font(const std::string& source, const std::string& target,
                    const FontExportOptions& opt);

}  // namespace yx::font
