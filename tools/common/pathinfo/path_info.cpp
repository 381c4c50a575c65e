/*
 * Splits path strings by searching for the last '/' and the last '.', asks the file system about
 * regular files, and offers small ASCII text helpers. The functions keep no shared state and
 * return new values. inspect_path does the splitting and the stat call in one pass, while
 * equals_ignore_case and ends_with_ignore_case both come down to lower_ascii.
 */
#include "pathinfo/path_info.h"

#include <sys/stat.h>

#include <cctype>

namespace yx {

std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash);
}

std::string file_name_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extension_of(const std::string& path) {
    std::string name = file_name_of(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

PathInfo inspect_path(const std::string& path) {
    PathInfo info;
    info.path = path;
    std::size_t slash = path.rfind('/');
    // With "/a.txt" the only slash is at 0, so the function returns before the stat call and
    // exists stays false even if the file is there.
    if (slash == std::string::npos || slash == 0) return info;
    info.folder = path.substr(0, slash);
    info.file_name = path.substr(slash + 1);
    std::size_t dot = info.file_name.rfind('.');
    if (dot != std::string::npos) {
        info.base_name = info.file_name.substr(0, dot);
        info.extension = info.file_name.substr(dot + 1);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        info.exists = true;
        info.size = static_cast<std::uint64_t>(st.st_size);
    }
    return info;
}

bool is_plain_name(const std::string& name) {
    return name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string lower_ascii(std::string text) {
    // Only A to Z change; bytes of multi-byte characters pass through untouched, whatever the
    // locale.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool equals_ignore_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && lower_ascii(a) == lower_ascii(b);
}

bool ends_with_ignore_case(const std::string& text, const std::string& tail) {
    // The size test must come first: the subtraction below is unsigned and would wrap for a tail
    // longer than the text.
    return text.size() >= tail.size() &&
           equals_ignore_case(text.substr(text.size() - tail.size()), tail);
}

std::string trim_blanks(const std::string& text) {
    const char* blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace yx
