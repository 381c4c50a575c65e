// The recent-file list of a program: the last four files it opened, the
// newest first, kept in the settings store as "Recent File List"/"File1"
// to "File4". A file opened again moves to the top instead of appearing
// twice; a file that is gone is left out when the list is read.
#pragma once

#include <string>
#include <vector>

#include "settings/settings_store.h"

namespace yx {

class RecentFiles {
public:
    static constexpr std::size_t kEntries = 4;

    explicit RecentFiles(const SettingsStore& store) : store_(store) {}

    // Existing files, newest first.
    std::vector<std::string> list() const;
    void add(const std::string& path) const;

private:
    std::vector<std::string> stored() const;
    const SettingsStore& store_;
};

}  // namespace yx
