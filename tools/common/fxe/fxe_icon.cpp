// Loading the FXE icon with the BMP reader: the messages of the dialog for
// a picture that cannot be read, of the wrong size, or not of 8 bits.
#include "fxe/fxe_builder.h"
#include "image/image_texts.h"

namespace yx {

namespace {

constexpr const char* kIconReadError = "비트맵을 읽는 중 오류가 발생했습니다";
constexpr const char* kIconSize = "아이콘 파일의 크기는 32 x 32 이어야 합니다";
constexpr const char* kIcon8Bit = "8BIT 파일만 취급합니다";

FxeProblem icon_problem(const char* text) { return {FxeField::Icon, text}; }

}  // namespace

FxeProblem FxeIcon::load(const std::string& path) {
    bmp_.reset();
    auto bmp = std::make_unique<BmpImage>(path);
    if (!bmp->load()) {
        // The reader loads 8-bit pictures only; the headers tell whether the
        // refusal was the bit count and what size the picture has.
        if (bmp->error_text() != image_text::kNot8BitBmp) return icon_problem(kIconReadError);
        BmpImage headers(path);
        headers.open_check();
        if (headers.width() != kFxeIconSize || headers.height() != kFxeIconSize)
            return icon_problem(kIconSize);
        return icon_problem(kIcon8Bit);
    }
    if (bmp->width() != kFxeIconSize || bmp->height() != kFxeIconSize) return icon_problem(kIconSize);
    if (bmp->bit_count() != 8) return icon_problem(kIcon8Bit);
    bmp_ = std::move(bmp);
    return {};
}

}  // namespace yx
