/*
 * Follows one RecentFiles list, kept in a settings store inside a scratch directory, through
 * repeated adds, overflow and the loss of a listed file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "settings/recent_files.h"

namespace {

namespace fs = std::filesystem;

TEST(RecentFiles, NewestFirstOnceEachAtMostFourAndOnlyExisting) {
    const fs::path dir = fs::temp_directory_path() / ("yx_recent_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto path = [&](const char* n) { return (dir / n).string(); };
    for (const char* n : {"a", "b", "c", "d", "e"}) std::ofstream(dir / n) << n;
    const yx::SettingsStore store = yx::SettingsStore::at_path(path("settings.ini"));
    const yx::RecentFiles recent(store);
    EXPECT_TRUE(recent.list().empty());
    // The second a moves to the front instead of being listed twice, which leaves b as the oldest.
    for (const char* n : {"a", "b", "c", "a"}) recent.add(path(n));
    EXPECT_EQ(recent.list(), (std::vector<std::string>{path("a"), path("c"), path("b")}));
    recent.add(path("d"));
    recent.add(path("e"));
    // With d and e there are five distinct paths, so b drops out.
    EXPECT_EQ(recent.list(), (std::vector<std::string>{path("e"), path("d"), path("a"), path("c")}));
    fs::remove(dir / "d");
    // list() skips the deleted d and closes the gap.
    EXPECT_EQ(recent.list(), (std::vector<std::string>{path("e"), path("a"), path("c")}));
    EXPECT_EQ(store.lookup("Recent File List", "File1").value_or(""), path("e"));
    fs::remove_all(dir);
}

}  // namespace
