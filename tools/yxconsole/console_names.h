// What the console accepts from the PC: paths that start with "yx:", are
// shorter than 200 bytes and hold only 8.3 names.
#pragma once

#include <string>

namespace yxconsole {

constexpr std::size_t kMaxPath = 200;  // paths must be shorter

// A file or directory name of the card: 1 to 8 characters, optionally a
// dot and 1 to 3 more, none of them a control character, blank or one of
// the characters FAT names cannot hold.
bool valid_83(const std::string& name);

// "yx:" (any case), then backslash-separated 8.3 names; a trailing
// backslash is allowed when `dir_form` is set, and "yx:\" is the root.
bool valid_path(const std::string& path, bool dir_form);

}  // namespace yxconsole
