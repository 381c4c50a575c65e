/*
 * Turns the text of the path edit into a console path, or into the message that says why not. Each
 * check normalises the text first, settles the trailing backslash and the root prefix, and ends in
 * on_card, which converts the path and applies the length and name rules.
 */
#include "card/card_paths.h"

#include "card/card_names.h"
#include "pathinfo/path_info.h"

namespace yx::card {

namespace {

bool has_root(const std::string& p) {
    // Lower case is enough here, since callers pass normalised text.
    return p.compare(0, 3, "yx:") == 0;
}

void drop_trailing_backslash(std::string& p) {
    if (!p.empty() && p.back() == '\\') p.pop_back();
}

PathCheck refuse(const char* message, const std::string& detail = "") {
    return PathCheck{"", "", message, detail};
}

// The path as the card stores it, every name checked by the card name
// rule; its length is then counted in card bytes.
PathCheck on_card(const std::string& p) {
    std::string card, why;
    if (!to_card_name(p, card, why)) return refuse(text::kPathError, why);
    // Tested before the names, so an overlong path gets its own message; 199 bytes still pass,
    // counting the backslash transfer_path adds.
    if (card.size() >= kMaxCardPath) return refuse(text::kPathTooLong);
    if (!pc_to_card_path(p, card, why)) return refuse(text::kPathError, why);
    return PathCheck{p, card, "", ""};
}

}  // namespace

std::string normalise_path(const std::string& text) {
    return lower_ascii(trim_blanks(text));
}

PathCheck transfer_path(const std::string& text) {
    std::string p = normalise_path(text);
    if (p.empty()) return refuse(text::kPathEmpty);
    if (p.back() != '\\') p.push_back('\\');
    if (!has_root(p)) return refuse(text::kRootPrefix);
    return on_card(p);
}

PathCheck create_path(const std::string& text) {
    std::string p = normalise_path(text);
    if (p.empty()) return refuse(text::kPathEmpty);
    drop_trailing_backslash(p);
    if (!has_root(p)) return refuse(text::kRootPrefix);
    std::string card, why;
    if (!to_card_name(p, card, why)) return refuse(text::kPathError, why);
    if (card.size() >= kMaxCardPath) return refuse(text::kPathTooLong);
    const std::size_t slash = card.find_last_of('\\');
    if (slash == std::string::npos) return refuse(text::kPathError);
    // For "yx:\game" this is 8 - 3 - 1 = 4. The dot and extension count too, so "abcdefgh.dir" is
    // refused at 12.
    const std::size_t name = card.size() - slash - 1;  // in card bytes
    if (name < 1 || name > kMaxDirName) return refuse(text::kDirNameLength);
    return on_card(p);
}

PathCheck remove_path(const std::string& text) {
    std::string p = normalise_path(text);
    // Counted before the backslash is dropped; a bare "yx:" has three bytes and is refused.
    if (p.size() < 4) return refuse(text::kFullPath);
    drop_trailing_backslash(p);
    if (!has_root(p)) return refuse(text::kRootPrefix);
    return on_card(p);
}

}  // namespace yx::card
