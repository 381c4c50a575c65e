/*
 * Checks the inputs of a GXF file and packs title, optional icon and executable into one. The
 * check functions return a text to show, or an empty string; write_gxf does not call them and
 * answers with a bare bool, so its caller has to run them beforehand. write_gxf reads the program
 * and converts the icon first, because the sizes of both go into the headers. It then appends the
 * sections in file order to a vector and passes that to ReplacingFile.
 */
#include "gxf/gxf_builder.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "fileio/replacing_file.h"
#include "fileio/same_file.h"
#include "gxf/gxf_icon.h"
#include "pathinfo/path_info.h"
#include "text/console_text.h"

namespace yx {

namespace {

// A format with a single %d leaves b unused, which printf formatting permits.
std::string format_int(const char* format, int a, int b = 0) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The buffer grows with s, so a long path is not cut; the 256 spare bytes are for the fixed text
// and the number. The string goes in as an argument, so percent signs in a path are printed as
// they are.
std::string format_text(const char* format, const std::string& s, int n) {
    std::vector<char> text(s.size() + 256);
    std::snprintf(text.data(), text.size(), format, s.c_str(), n);
    return text.data();
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Appends to data and may leave part of the file there on failure, so the result counts only when
// true is returned.
bool read_file(const std::string& path, std::vector<std::uint8_t>& data) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::uint8_t block[1024];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) data.insert(data.end(), block, block + n);
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

std::string check_gxf_title(const std::string& title) {
    if (title.empty()) return "GXF 파일에 대한 제목이 누락되었습니다";
    // Exactly 64 bytes pass, since the title field needs no terminating zero; 65 are refused.
    if (console_length(title) > kGxfTitleMax)
        return format_int("GXF 파일 제목의 최대 길이는 %d입니다", static_cast<int>(kGxfTitleMax));
    return {};
}

std::string check_gxf_executable(const std::string& axf_path) {
    if (file_exists(axf_path)) return {};
    return format_text("%s\nAXF 파일을 찾을 수 없습니다", axf_path, 0);
}

std::string check_gxf_icon_size(int width, int height) {
    if (width == kGxfIconSize && height == kGxfIconSize) return {};
    return format_int("아이콘 파일의 크기는 %d x %d 이어야 합니다", kGxfIconSize, kGxfIconSize);
}

std::string gxf_target_path(const std::string& chosen) {
    return ends_with_ignore_case(chosen, ".gxf") ? chosen : chosen + ".gxf";
}

std::string check_gxf_name(const std::string& target_path) {
    std::string name = file_name_of(target_path);
    // Cuts at the last dot, so "a.b.gxf" is measured as "a.b", 3 bytes, and ".gxf" leaves nothing
    // and is refused.
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    if (name.empty()) return "파일 이름이 부적절합니다";
    if (console_length(name) > kGxfNameMax)
        return format_text("%s\n파일 이름은 최대 %d자 입니다", name, static_cast<int>(kGxfNameMax));
    return {};
}

bool write_gxf(const std::string& target, const std::string& title, const std::string& axf_path,
               const PixelRows* icon) {
    if (same_file(target, axf_path)) return false;  // never over the program it packs
    std::vector<std::uint8_t> program;
    if (!read_file(axf_path, program)) return false;

    std::string icon_words;
    if (icon) {
        FrameSettings frames = FrameSettings::whole(kGxfIconSize, kGxfIconSize);
        FrameExport job(target, OutputForm::Binary, icon->width, icon->height, frames);
        // 32 x 32 pixels at one byte each make 1024; with another result the export ends before
        // the target is touched.
        if (job.run(icon_words, *icon, nullptr) != 1024) return false;
    }
    const std::uint32_t I = static_cast<std::uint32_t>(icon_words.size());
    const std::uint32_t L = static_cast<std::uint32_t>(program.size());

    std::vector<std::uint8_t> out;
    // 8 + 260 + (20 + I) + 260 + (8 + L) = 556 + I + L. With an icon and a 1000-byte program the
    // file has 2580 bytes and its size field says 2572.
    out.reserve(556 + I + L);
    out.insert(out.end(), {'g', 'x', 'f', ' '});
    put32(out, 548 + I + L);  // file size - 8

    // Section 1: title (no terminating zero when it fills its 64 bytes),
    // maker name, reserved.
    put32(out, 260);
    std::uint8_t info[256] = {};
    std::string console_title = to_console_text(title);
    // The cap keeps an unchecked longer title out of the maker name, which starts at byte 64.
    std::memcpy(info, console_title.data(), std::min<std::size_t>(console_title.size(), 64));
    std::memcpy(info + 64, kGxfMaker, std::strlen(kGxfMaker));
    out.insert(out.end(), info, info + sizeof info);

    // Section 2: the icon.
    put32(out, 20 + I);
    put32(out, kGxfIconSize);
    put32(out, kGxfIconSize);
    // This flag tells whether an icon follows; the 32 x 32 above is written either way.
    put16(out, icon ? 1 : 0);
    put16(out, 0xEF00);
    put32(out, I);
    out.insert(out.end(), icon_words.begin(), icon_words.end());

    // Section 3: reserved.
    put32(out, 260);
    out.insert(out.end(), 256, 0);

    // Section 4: the executable, byte for byte.
    put32(out, L + 8);
    put32(out, L);
    out.insert(out.end(), program.begin(), program.end());

    ReplacingFile file;
    std::FILE* f = file.open(target);
    if (!f) return false;
    // Returning early lets the destructor drop the temporary file, so an existing target survives
    // a failed write.
    if (std::fwrite(out.data(), 1, out.size(), f) != out.size()) return false;
    return file.commit();
}

}  // namespace yx
