// The export of Stampwright: the dialog's checks in order, the file layout
// and writing it whole.
#include "fxe/fxe_builder.h"

#include <cstdio>
#include <cstring>

#include "export/outcome.h"
#include "fileio/creation_problem.h"
#include "fileio/replacing_file.h"
#include "fileio/same_file.h"
#include "pathinfo/path_info.h"
#include "text/console_text.h"

namespace yx {

namespace {

// The pattern must hold exactly one %d; the cast makes the argument match it, since a size_t
// passed there would not.
std::string with_limit(const char* pattern, std::size_t limit) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, static_cast<int>(limit));
    return text;
}

// Fills a file image of known size from its start.
class FxeOut {
public:
    // Keeps a reference and never grows the vector, so the caller must size it for everything that
    // will be put.
    explicit FxeOut(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    void put32(std::uint32_t v) {
        // Lowest byte first: 1108 (0x454) is stored as 54 04 00 00.
        for (int i = 0; i < 4; ++i) bytes_[at_++] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void put(const void* data, std::size_t size) {
        // An empty put is skipped because at_ may already stand at the end, where there is no
        // element to index.
        if (size) std::memcpy(&bytes_[at_], data, size);
        at_ += size;
    }
    // A zero-terminated, zero-filled field; the checks keep the text short
    // enough for its zero.
    void put_text(const std::string& text, std::size_t width) {
        std::string console = to_console_text(trim_blanks(text));
        // The cut counts console bytes. A 5-byte text in a 32-byte field is copied and the
        // position then moves on 27 bytes, so the next field keeps its offset.
        if (console.size() > width - 1) console.resize(width - 1);
        put(console.data(), console.size());
        at_ += width - console.size();  // the image starts zeroed
    }

private:
    std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    ReplacingFile out;
    std::FILE* file = out.open(path);
    // The order matters: commit() runs only after a complete fwrite. On a short write the
    // destructor of out removes the temporary file and the target stays as it was.
    return file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && out.commit();
}

}  // namespace

FxeProblem check_fxe_request(const FxeRequest& r) {
    if (!file_exists(r.image_path)) return {FxeField::Image, "AXF 파일을 찾을 수 없습니다"};
    if (!file_exists(r.icon_path)) return {FxeField::Icon, "ICON 파일을 찾을 수 없습니다"};
    // build_fxe dereferences the icon without looking, so a null or unloaded one has to be stopped
    // here.
    if (!r.icon || !r.icon->loaded())
        return {FxeField::Icon, "올바른 ICON 비트맵을 로드하지 않았습니다"};
    // Lengths are measured on the trimmed text, the same form put_text stores. The title alone has
    // a lower bound; author and reserved may be empty.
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

// The puts must add up to the size exactly: 4 + 4 + 4 + 32 + 32 + 16 = 92, the icon brings it to
// 1116, Lc and Ld to 1124, and the scrambled regions fill the rest. That last part holds when
// regions has lc + ld bytes, as read_fxe_image leaves it.
std::vector<std::uint8_t> build_fxe(const FxeRequest& r, const FxeImage& image) {
    const std::size_t size = kFxeFixedSize + image.regions.size();
    std::vector<std::uint8_t> bytes(size, 0);
    FxeOut out(bytes);
    out.put("fxe ", 4);
    out.put32(static_cast<std::uint32_t>(size));
    out.put32(kFxeHeaderSection);
    out.put_text(r.title, 32);
    out.put_text(r.author, 32);
    out.put_text(r.reserved, 16);

    // The icon keeps the BMP's own palette indices.
    const PixelRows rows = r.icon->bmp()->pixel_rows();
    std::string words;
    FrameExport job({}, OutputForm::Binary, rows.width, rows.height,
                    FrameSettings::whole(kFxeIconSize, kFxeIconSize));
    job.run(words, rows, nullptr);
    // Pins the icon to 1024 bytes, so that Lc and Ld land at 1116 and 1120 whatever length the
    // export gave.
    words.resize(kFxeIconBytes);
    out.put(words.data(), words.size());

    out.put32(image.lc);
    out.put32(image.ld);
    const std::vector<std::uint8_t> scrambled = scramble_fxe_image(image);
    out.put(scrambled.data(), scrambled.size());
    return bytes;
}

FxeProblem write_fxe(const std::string& target, const FxeRequest& request) {
    FxeProblem problem = check_fxe_request(request);
    if (!problem.ok()) return problem;
    // The rename at the end would replace the program or the icon picture, so both are compared
    // before any work. The icon's pixels come from the picture already loaded, while the program
    // is read from disk below.
    if (same_file(target, request.image_path) || same_file(target, request.icon_path))
        return {FxeField::Target, msg_target_is_source(target)};
    FxeImage image;
    problem = read_fxe_image(request.image_path, image);
    if (!problem.ok()) return problem;
    // The whole file is built in memory before the temporary file is created. The reason is looked
    // up after the failure, while the path is still in the state that caused it.
    if (!write_whole_file(target, build_fxe(request, image)))
        return {FxeField::Target, with_creation_problem(target + "\nFXE 파일을 만들 수 없습니다", target)};
    return {};
}

}  // namespace yx
