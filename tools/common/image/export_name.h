// Short export names of the image utility: at most 8 console bytes, the
// name a picture is exported under (".yxg" or ".txt" added).
#pragma once

#include <string>

namespace yx {

inline constexpr std::size_t kExportNameMax = 8;

// The starting export name of a picture file: its file name, cut to its
// first 8 and last 4 console bytes when longer than 12, then everything
// before the last '.'.
std::string default_export_name(const std::string& file_name);

// A typed name cut to 8 console bytes on a character boundary; `cut` tells
// whether anything was dropped.
std::string fit_export_name(const std::string& name, bool& cut);

}  // namespace yx
