// Console text (code page 949) back to the PC's UTF-8, for what the PC
// programs read from console files.
#pragma once

#include <string>

namespace yx {

// Bytes that are not code page 949 become '?', one per byte.
std::string from_console_text(const std::string& console);

// Whether every character of the UTF-8 text has a code page 949 form.
bool console_can_hold(const std::string& utf8);

}  // namespace yx
