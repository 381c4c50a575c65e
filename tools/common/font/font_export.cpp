#include "font/font_export.h"

#include <algorithm>
#include <filesystem>

#include "fileio/same_file.h"
#include "pathinfo/path_info.h"

namespace yx::font {

namespace {

// Glyphs beyond this size are no bitmap font: refuse them instead of
// allocating what the numbers ask for.
constexpr int64_t kMaxGlyphBytes = 1 << 20;

// Emits column bytes in both forms; the text form starts a new line before
// every sixteenth byte counted over the whole export.
class GlyphSink {
public:
    explicit GlyphSink(OutFile& out) : out_(out) {}
    void emit(uint8_t b) {
        if (out_.form() == OutForm::Binary) {
            out_.put(b);
        } else {
            // The count runs on across glyphs: with 24-byte glyphs the second one starts in the
            // middle of a line, after byte 23.
            if (count_ % 16 == 0) out_.text("\n");
            out_.textf("0x%02x, ", b);
        }
        ++count_;
    }
    uint32_t count() const { return count_; }

private:
    OutFile& out_;
    uint32_t count_ = 0;
};

}  // namespace

Outcome check_font_options(const FontExportOptions& opt) {
    bool bad = opt.width <= 0 || opt.height <= 0 || opt.count <= 0 ||
               static_cast<int64_t>(source_glyph_size(opt.width, opt.height)) > kMaxGlyphBytes;
    if (bad) return Outcome::failure(kFontBadNumbers, "자소의 Width, Height, 수 중 부적절합 값이 있습니다");
    if (opt.export_name.empty())
        return Outcome::failure(kFontNoName, "폰트 리소스의 Exporting 이름을 꼭 입력해야 합니다");
    // The name is offered as the target's file name.
    if (!is_plain_name(opt.export_name)) return Outcome::failure(kFontNoName, kNotAPlainName);
    return Outcome::success();
}

size_t source_glyph_size(int width, int height) {
    // Padding is per row: 10 x 16 takes 2 * 16 = 32 bytes. The 64-bit step keeps large int values
    // from overflowing before the limit is applied.
    return static_cast<size_t>((static_cast<int64_t>(width) + 7) / 8 * height);
}

size_t resource_glyph_size(int width, int height) {
    // Padding is per column here, so the same 10 x 16 glyph takes 10 * 2 = 20 bytes.
    return static_cast<size_t>(width * ((static_cast<int64_t>(height) + 7) / 8));
}

void glyph_to_columns(const uint8_t* rows, int width, int height, std::vector<uint8_t>& out) {
    const int row_bytes = (width + 7) / 8;
    for (int x = 0; x < width; ++x) {
        const int byte_in_row = x / 8;
        // Column 10 is found in byte 1 of its row under mask 0x20.
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
        uint8_t acc = 0;
        // k counts rows from the bottom, and the lowest row of each group of eight lands in bit 0.
        // With height 12 the first byte holds rows 11 to 4, the second rows 3 to 0 in its low four
        // bits.
        for (int k = 0; k < height; ++k) {
            const int row = height - 1 - k;
            if (rows[row * row_bytes + byte_in_row] & mask) acc |= static_cast<uint8_t>(1 << (k % 8));
            if (k % 8 == 7) {
                out.push_back(acc);
                acc = 0;
            }
        }
        // Flushes the partly filled last byte; at a height of 16 the loop has already pushed both
        // bytes and an extra one would shift the columns after it.
        if (height % 8) out.push_back(acc);
    }
}

uint32_t convert_font(FILE* src, OutFile& out, const FontExportOptions& opt) {
    if (out.form() == OutForm::Binary) {
        out.write("gft ", 4);
        // Holds the place of the byte count, which is known once the source has run out or
        // opt.count is reached.
        out.put_u32le(0);
    } else {
        // The comment line ends in a carriage return alone.
        out.textf("/*font size : (%d, %d), font number : %d*/\r", opt.width, opt.height, opt.count);
        out.textf("const unsigned char %s[] = { /* %s */\n", c_identifier(opt.export_name).c_str(),
                  opt.ascii ? "Ascii code" : "Foreign lang");
    }
    GlyphSink sink(out);
    std::vector<uint8_t> rows(source_glyph_size(opt.width, opt.height));
    std::vector<uint8_t> cols;
    cols.reserve(resource_glyph_size(opt.width, opt.height));
    for (int i = 0; i < opt.count; ++i) {
        // A glyph read short is completed with zero bits, not leftovers of
        // the glyph before it.
        std::fill(rows.begin(), rows.end(), 0);
        // A source that ends early ends the loop without an error. With 32-byte glyphs, a 40-byte
        // file gives two glyphs, the second with 8 bytes read and 24 zero.
        if (std::fread(rows.data(), 1, rows.size(), src) == 0) break;
        cols.clear();
        glyph_to_columns(rows.data(), opt.width, opt.height, cols);
        for (uint8_t b : cols) sink.emit(b);
    }
    if (out.form() == OutForm::Binary)
        out.patch_u32le(4, sink.count());  // this block's own count, also when appended
    else
        out.text("};\n\n");
    return sink.count();
}

Outcome export_font(const std::string& source, const std::string& target,
                    const FontExportOptions& opt) {
    Outcome checked = check_font_options(opt);
    if (!checked.ok()) return checked;
    std::error_code ec;
    if (source.empty() || !std::filesystem::is_regular_file(source, ec))
        return Outcome::failure(kFontNoSource, "폰트파일을 먼저 import해야 합니다");
    if (same_file(source, target)) return Outcome::failure(kFontCannotCreate, msg_target_is_source(target));
    FILE* src = std::fopen(source.c_str(), "rb");
    if (!src) return Outcome::failure(kFontNoSource, "폰트파일을 먼저 import해야 합니다");
    OutFile out;
    if (!out.open(target, opt.form, opt.append)) {
        std::fclose(src);
        return Outcome::failure(kFontCannotCreate, msg_cannot_create(target));
    }
    convert_font(src, out, opt);
    std::fclose(src);
    // convert_font reports no write failure, so the result of close() decides between success and
    // refusal.
    if (!out.close()) return Outcome::failure(kFontCannotCreate, msg_cannot_create(target));
    return Outcome::success(kMsgAllDone);
}

}  // namespace yx::font
