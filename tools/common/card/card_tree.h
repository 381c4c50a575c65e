// The card utility's directory tree as a node list: the first node is the
// root ("YX"), every other node hangs below the node whose path is its
// parent. Paths arrive in any order from the console or the image; one
// whose parent is not yet in the list is dropped.
#pragma once

#include <string>
#include <vector>

namespace yx::card {

struct CardDirNode {
    std::string label;  // the directory's name, or "YX" for the root
    std::string path;   // lower case, as received (trailing backslash kept)
    int parent = -1;    // index of the parent node, -1 for the root
};

class CardTree {
public:
    // Inserts one path; returns the new node's index, or -1 when dropped.
    int insert(const std::string& path);
    void clear() { nodes_.clear(); }
    const std::vector<CardDirNode>& nodes() const { return nodes_; }

    // What selecting a node puts into the path edit: its path without a
    // trailing backslash ("yx:" for the root).
    static std::string edit_text(const CardDirNode& node);

private:
    std::vector<CardDirNode> nodes_;
};

}  // namespace yx::card
