/*
 * Turns the text of a path edit into a PathCheck that holds either a path or a message, never
 * both. Each check normalises first, because the root test matches only lower case, and returns at
 * the first rule that fails, so the order of the tests decides which message is shown.
 */
#include "card/card_paths.h"

#include "pathinfo/path_info.h"

namespace yx::card {

namespace {

bool has_root(const std::string& p) {
    return p.compare(0, 3, "yx:") == 0;
}

void drop_trailing_backslash(std::string& p) {
    if (!p.empty() && p.back() == '\\') p.pop_back();
}

PathCheck refuse(const char* message) {
    return PathCheck{"", message};
}

}  // namespace

std::string normalise_path(const std::string& text) {
    return lower_ascii(trim_blanks(text));
}

PathCheck transfer_path(const std::string& text) {
    std::string p = normalise_path(text);
    if (p.empty()) return refuse(text::kPathEmpty);
    // The added backslash counts towards the limit: 198 characters without one still pass, 199 do
    // not.
    if (p.back() != '\\') p.push_back('\\');
    if (!has_root(p)) return refuse(text::kRootPrefix);
    if (p.size() >= kMaxCardPath) return refuse(text::kPathTooLong);
    return PathCheck{p, ""};
}

PathCheck create_path(const std::string& text) {
    std::string p = normalise_path(text);
    if (p.empty()) return refuse(text::kPathEmpty);
    // Dropped before the name is measured: "yx:\game\" then gives 8 - 3 - 1 = 4 characters, not an
    // empty name.
    drop_trailing_backslash(p);
    if (!has_root(p)) return refuse(text::kRootPrefix);
    if (p.size() >= kMaxCardPath) return refuse(text::kPathTooLong);
    const std::size_t slash = p.find_last_of('\\');
    if (slash == std::string::npos) return refuse(text::kPathError);
    const std::size_t name = p.size() - slash - 1;
    if (name < 1 || name > kMaxDirName) return refuse(text::kDirNameLength);
    return PathCheck{p, ""};
}

PathCheck remove_path(const std::string& text) {
    std::string p = normalise_path(text);
    if (p.size() < 4) return refuse(text::kFullPath);
    drop_trailing_backslash(p);
    if (!has_root(p)) return refuse(text::kRootPrefix);
    if (p.size() >= kMaxCardPath) return refuse(text::kPathTooLong);
    return PathCheck{p, ""};
}

}  // namespace yx::card
