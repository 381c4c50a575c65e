// Any bytes as a raw bitmap font: the first two bytes pick the glyph width
// and height (1..64), the rest is the font file.
#include <cstdio>
#include <cstdlib>

#include "font/font_export.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    yx::font::FontExportOptions opt;
    opt.width = data[0] % 64 + 1;
    opt.height = data[1] % 64 + 1;
    opt.count = 1000;
    opt.export_name = "fuzz";
    for (yx::OutForm form : {yx::OutForm::Binary, yx::OutForm::Text}) {
        opt.form = form;
        FILE* src = fmemopen(const_cast<uint8_t*>(data + 2), size - 2, "rb");
        if (!src) return 0;
        yx::OutFile out;
        out.open_memory(form);
        uint32_t n = yx::font::convert_font(src, out, opt);
        std::fclose(src);
        out.close();
        if (n % yx::font::resource_glyph_size(opt.width, opt.height)) std::abort();
        if (form == yx::OutForm::Binary && out.memory().size() != 8u + n) std::abort();
    }
    return 0;
}
