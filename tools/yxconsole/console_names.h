// What the console accepts from the PC: paths that start with "yx:", are
// shorter than 200 bytes and hold only legal card names.
#pragma once

#include <string>

namespace yxconsole {

constexpr std::size_t kMaxPath = 200;  // paths must be shorter

// A legal card name (the storage stack's rule, smCheckCardName): 8.3 in
// card bytes, FAT's characters and KS C 5601 pairs that name a character.
bool valid_83(const std::string& name);

// "yx:" (any case), then backslash-separated 8.3 names; a trailing
// backslash is allowed when `dir_form` is set, and "yx:\" is the root.
bool valid_path(const std::string& path, bool dir_form);

}  // namespace yxconsole
