// Why a file cannot be created at a path, in the system's words ("No such
// file or directory", "Permission denied", "Read-only file system"), for a
// message that names the path and the reason. Asked after a create failed,
// it looks at the path again without leaving anything behind.
#pragma once

#include <string>

namespace yx {

// Empty when nothing in the way can be found (the path looks creatable).
std::string creation_problem(const std::string& path);

// TEXT, and under it in brackets what keeps PATH from being created, when
// that can be found: the message of a failed create that says why.
std::string with_creation_problem(const std::string& text, const std::string& path);

}  // namespace yx
