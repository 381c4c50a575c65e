// Whether two paths name the same file, so an export can refuse to write
// over its own source.
#pragma once

#include <string>

namespace yx {

// True when both paths exist and lead (through any symbolic links) to the
// same file: same device and inode.
bool same_file(const std::string& a, const std::string& b);

}  // namespace yx
