// Which reader a picture file needs: its extension when it is ".bmp" or
// ".pcx" (so a broken file gets that reader's message), else its first
// bytes ("BM", or the PCX maker byte 10).
#pragma once

#include <string>

namespace yx {

enum class PictureKind { Bmp, Pcx, Other, Unreadable };

PictureKind picture_kind(const std::string& path);

// The message for a file that is neither kind.
inline constexpr const char* kNotAPicture = "BMP나 PCX 그림 파일이 아닙니다";

}  // namespace yx
