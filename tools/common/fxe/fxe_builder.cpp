// The export of Stampwright: the dialog's checks in order, the file layout
// and writing it whole.
#include "fxe/fxe_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "pathinspect/path_inspector.h"
#include "text/console_text.h"

namespace yx {

namespace {

std::string with_limit(const char* pattern, std::size_t limit) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, static_cast<int>(limit));
    return text;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A zero-terminated, zero-filled field; the checks keep the text short
// enough for its zero.
void put_text(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
    std::string console = to_console_text(trim_blanks(text));
    if (console.size() > width - 1) console.resize(width - 1);
    out.insert(out.end(), console.begin(), console.end());
    out.insert(out.end(), width - console.size(), 0);
}

// Writes the bytes under a temporary name beside path, then renames.
bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bool ok = close(fd) == 0 && done == bytes.size() && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace

FxeProblem check_fxe_request(const FxeRequest& r) {
    if (!file_exists(r.image_path)) return {FxeField::Image, "AXF 파일을 찾을 수 없습니다"};
    if (!file_exists(r.icon_path)) return {FxeField::Icon, "ICON 파일을 찾을 수 없습니다"};
    if (!r.icon || !r.icon->loaded())
        return {FxeField::Icon, "올바른 ICON 비트맵을 로드하지 않았습니다"};
    std::size_t title = console_length(trim_blanks(r.title));
    if (title < 1 || title > kFxeTitleMax)
        return {FxeField::Title, with_limit("%d자 이내의 타이틀을 입력해야 합니다", kFxeTitleMax)};
    if (console_length(trim_blanks(r.author)) > kFxeAuthorMax)
        return {FxeField::Author,
                with_limit("%d자 이내의 저작자 정보를 입력해야 합니다", kFxeAuthorMax)};
    if (console_length(trim_blanks(r.reserved)) > kFxeReservedMax)
        return {FxeField::Reserved,
                with_limit("%d자 이내의 예약 정보를 입력해야 합니다", kFxeReservedMax)};
    return {};
}

std::vector<std::uint8_t> build_fxe(const FxeRequest& r, const FxeImage& image) {
    std::vector<std::uint8_t> out;
    out.reserve(kFxeFixedSize + image.regions.size());
    out.insert(out.end(), {'f', 'x', 'e', ' '});
    put32(out, static_cast<std::uint32_t>(kFxeFixedSize + image.regions.size()));
    put32(out, kFxeHeaderSection);
    put_text(out, r.title, 32);
    put_text(out, r.author, 32);
    put_text(out, r.reserved, 16);

    // The icon keeps the BMP's own palette indices.
    const PixelRows rows = r.icon->bmp()->pixel_rows();
    std::string words;
    FrameExport job({}, OutputForm::Binary, rows.width, rows.height,
                    FrameSettings::whole(kFxeIconSize, kFxeIconSize));
    job.run(words, rows, nullptr);
    words.resize(kFxeIconBytes);
    out.insert(out.end(), words.begin(), words.end());

    put32(out, image.lc);
    put32(out, image.ld);
    std::vector<std::uint8_t> scrambled = scramble_fxe_image(image);
    out.insert(out.end(), scrambled.begin(), scrambled.end());
    return out;
}

FxeProblem write_fxe(const std::string& target, const FxeRequest& request) {
    FxeProblem problem = check_fxe_request(request);
    if (!problem.ok()) return problem;
    FxeImage image;
    problem = read_fxe_image(request.image_path, image);
    if (!problem.ok()) return problem;
    if (!write_whole_file(target, build_fxe(request, image)))
        return {FxeField::Target, target + "\nFXE 파일을 만들 수 없습니다"};
    return {};
}

}  // namespace yx
