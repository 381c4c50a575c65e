// Text as the console sees it. The PC programs work in UTF-8; the console
// keeps names and titles in KS C 5601 (code page 949), where a Hangul
// syllable takes two bytes. Byte limits of console names and titles are
// counted in that encoding, and cuts fall on character boundaries, so a
// cut never leaves half a character on either side.
#pragma once

#include <cstddef>
#include <string>

namespace yx {

// The text in code page 949; a character it cannot hold becomes '?'.
std::string to_console_text(const std::string& utf8);

// Length in code page 949 bytes.
std::size_t console_length(const std::string& utf8);

// Longest leading run of whole characters taking at most max_bytes bytes
// on the console.
std::string console_head(const std::string& utf8, std::size_t max_bytes);

// Longest trailing run of whole characters taking at most max_bytes bytes.
std::string console_tail(const std::string& utf8, std::size_t max_bytes);

}  // namespace yx
