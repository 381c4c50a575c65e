/*
 * Keeps the list in numbered values of the settings store. Both list() and add() start from
 * stored(), and add() writes every slot again.
 */
#include "settings/recent_files.h"

#include <algorithm>

#include "pathinfo/path_info.h"

namespace yx {

namespace {

constexpr const char* kKey = "Recent File List";

std::string value_name(std::size_t i) { return "File" + std::to_string(i + 1); }

}  // namespace

std::vector<std::string> RecentFiles::stored() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kEntries; ++i) {
        std::optional<std::string> v = store_.lookup(kKey, value_name(i));
        // An empty slot is skipped and does not end the list.
        if (v && !v->empty()) out.push_back(*v);
    }
    return out;
}

std::vector<std::string> RecentFiles::list() const {
    std::vector<std::string> out = stored();
    // Only the returned copy loses missing files; their stored entries stay until add() pushes
    // them out.
    out.erase(std::remove_if(out.begin(), out.end(), [](const std::string& p) { return !file_exists(p); }),
              out.end());
    return out;
}

void RecentFiles::add(const std::string& path) const {
    std::vector<std::string> entries = stored();
    entries.erase(std::remove(entries.begin(), entries.end(), path), entries.end());
    entries.insert(entries.begin(), path);
    if (entries.size() > kEntries) entries.resize(kEntries);
    // Slots past the end get an empty text, so no old entry lingers there.
    for (std::size_t i = 0; i < kEntries; ++i)
        store_.write(kKey, value_name(i), i < entries.size() ? entries[i] : std::string());
}

}  // namespace yx
