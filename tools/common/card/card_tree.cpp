/*
 * Files directory paths into a flat list in which each node points to its parent by index. Nodes
 * are only appended, so a parent stands before its children and indices hold until clear().
 */
#include "card/card_tree.h"

#include <strings.h>

#include "pathinfo/path_info.h"


namespace yx::card {

int CardTree::insert(const std::string& received) {
    const std::string path = lower_ascii(received);
    // The parent runs up to and including the backslash before the name.
    const std::size_t end = !path.empty() && path.back() == '\\' ? path.size() - 1 : path.size();
    // Searching from end - 1 skips a trailing backslash: "yx:\game\" gives parent "yx:\" and name
    // "game".
    const std::size_t slash = end ? path.find_last_of('\\', end - 1) : std::string::npos;
    const std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path.substr(0, end) : path.substr(slash + 1, end - slash - 1);

    // The first path becomes the root whatever it is, so the root must arrive first.
    if (nodes_.empty()) {
        nodes_.push_back({"YX", path, -1});
        return 0;
    }
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (strcasecmp(nodes_[i].path.c_str(), parent.c_str()) != 0) continue;
        nodes_.push_back({name, path, static_cast<int>(i)});
        return static_cast<int>(nodes_.size() - 1);
    }
    return -1;
}

std::string CardTree::edit_text(const CardDirNode& node) {
    std::string p = node.path;
    if (!p.empty() && p.back() == '\\') p.pop_back();
    return p;
}

}  // namespace yx::card
