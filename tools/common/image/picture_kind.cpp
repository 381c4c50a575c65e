/*
 * Settles the kind by name first and opens the file only when the name decides nothing, so a
 * missing x.bmp is Bmp, not Unreadable.
 */
#include "image/picture_kind.h"

#include <cstdio>

#include "pathinfo/path_info.h"

namespace yx {

PictureKind picture_kind(const std::string& path) {
    if (ends_with_ignore_case(path, ".bmp")) return PictureKind::Bmp;
    if (ends_with_ignore_case(path, ".pcx")) return PictureKind::Pcx;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return PictureKind::Unreadable;
    unsigned char head[2] = {};
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n == 2 && head[0] == 'B' && head[1] == 'M') return PictureKind::Bmp;
    // An empty file leaves n at 0 and ends as Other.
    if (n >= 1 && head[0] == 10) return PictureKind::Pcx;
    return PictureKind::Other;
}

}  // namespace yx
