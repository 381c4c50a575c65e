// Path inspector shared by the workbench utilities: splits a full PC path
// into folder, file name, base name and extension and looks the file up.
// The host separator '/' plays the role of the folder separator.
#pragma once

#include <cstdint>
#include <string>

namespace yx {

struct PathInfo {
    std::string path;       // as given
    std::string folder;     // text before the last '/'
    std::string file_name;  // text after it
    std::string base_name;  // file name before its last '.'
    std::string extension;  // file name after its last '.'
    bool exists = false;    // a regular file of that path exists
    std::uint64_t size = 0; // its size when it exists
};

// A path without a '/' after its first byte leaves everything but `path`
// empty and `exists` clear; a file name without '.' leaves base name and
// extension empty.
PathInfo inspect_path(const std::string& path);

// Folder of a path (text before the last '/'), empty when the only '/' is
// the first byte or there is none.
std::string folder_of(const std::string& path);

// File name of a path (text after the last '/'; the whole text without one).
std::string file_name_of(const std::string& path);

// Extension after the last '.' of the file name, empty without one.
std::string extension_of(const std::string& path);

// Whether a name the user typed can only name an item inside the folder it
// is put in: no '/' or '\' in it, and not "." or "..". A name that is not
// is refused with kNotAPlainName, never joined to a folder.
bool is_plain_name(const std::string& name);
inline constexpr const char* kNotAPlainName = "이름에 '/', '\\' 문자를 쓰거나 이름을 '.', '..'로 할 수 없습니다";

bool file_exists(const std::string& path);          // a regular file
bool equals_ignore_case(const std::string& a, const std::string& b);
bool ends_with_ignore_case(const std::string& text, const std::string& tail);
std::string lower_ascii(std::string text);
std::string trim_blanks(const std::string& text);   // blanks, tabs, CR, LF at both ends

}  // namespace yx
