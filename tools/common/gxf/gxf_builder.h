// GXF program files: an ARM executable packed unchanged with a title and an
// optional 32 x 32 icon of column words, in four sections that each start
// with their own size.
//
//   0   "gxf "            4   file size - 8
//   8   section 1: 260, title (64), maker (32), zero (160)
//   268 section 2: 20 + I, 32, 32, icon flag (16), 0xEF00 (16), I, icon (I)
//   288+I section 3: 260, zero (256)
//   548+I section 4: L + 8, L, the executable (L)
#pragma once

#include <cstdint>
#include <string>

#include "image/frame_export.h"

namespace yx {

inline constexpr std::size_t kGxfTitleMax = 64;  // console bytes
inline constexpr std::size_t kGxfNameMax = 8;    // console bytes
inline constexpr const char* kGxfMaker = "MORVANEX";

// The checks of the builder, in the order the workbench runs them. Each
// returns the refusing text, empty when the value passes.
std::string check_gxf_title(const std::string& trimmed_title);
std::string check_gxf_executable(const std::string& axf_path);
std::string check_gxf_icon_size(int width, int height);
std::string check_gxf_name(const std::string& target_path);

// The chosen save path with ".gxf" appended unless it already ends so
// (ignoring case).
std::string gxf_target_path(const std::string& chosen);

// Writes the file. icon: 32 x 32 rows of palette indices, or null for none.
// False when the target cannot be created or written (no text: the
// workbench shows nothing then), is the executable itself, or the
// executable cannot be read. A failure leaves an existing target as it was.
bool write_gxf(const std::string& target, const std::string& title, const std::string& axf_path,
               const PixelRows* icon);

}  // namespace yx
