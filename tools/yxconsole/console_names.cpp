/*
 * Checks a path by peeling off its prefix and root backslash, then splitting the rest at
 * backslashes and passing each piece to valid_83.
 */
#include "console_names.h"

#include "yxstdio.h"

namespace yxconsole {

bool valid_83(const std::string& name) {
    return smCheckCardName(name.data(), static_cast<udword>(name.size())) == CARD_NAME_OK;
}

bool valid_path(const std::string& path, bool dir_form) {
    if (path.size() >= kMaxPath || path.size() < 3) return false;
    // Bit 0x20 folds capitals, so "YX:" passes too; the length check above keeps these indexes in
    // range.
    if ((path[0] | 0x20) != 'y' || (path[1] | 0x20) != 'x' || path[2] != ':') return false;
    std::string rest = path.substr(3);
    if (rest.empty()) return dir_form;
    if (rest[0] != '\\') return false;
    rest.erase(0, 1);
    if (rest.empty()) return dir_form;  // the root
    if (rest.back() == '\\') {
        if (!dir_form) return false;
        rest.pop_back();
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = rest.find('\\', start);
        // For the last name slash is npos, and substr clips the huge count to the string's end.
        if (!valid_83(rest.substr(start, slash - start))) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

}  // namespace yxconsole
