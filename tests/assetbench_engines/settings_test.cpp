/*
 * Checks the ini-backed yx::SettingsStore: where its file lies, how values come back, and what a
 * read yields when nothing usable is stored. A read that falls back returns the working directory
 * and also tries to store it, whereas lookup() just looks. The fixture points XDG_CONFIG_HOME at a
 * scratch folder, so stores built with the default path stay out of the user's real settings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fixtures.h"
#include "settings/settings_store.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        had_ = std::getenv("XDG_CONFIG_HOME") != nullptr;
        // Copied into a string, because the pointer from getenv() may not survive the setenv()
        // below.
        old_ = had_ ? std::getenv("XDG_CONFIG_HOME") : "";
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    }
    void TearDown() override {
        if (had_) setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    fx::ScratchDir dir_;
    std::string old_;
    bool had_ = false;
};

TEST_F(SettingsTest, FileNamesFollowTheConfigFolder) {
    EXPECT_EQ(yx::SettingsStore().path(), dir_.path() + "/MORVANEX/YxUtil_V20.0.ini");
    EXPECT_EQ(yx::SettingsStore(yx::kStampwrightSettingsFile).path(),
              dir_.path() + "/MORVANEX/FXEUTIL.ini");
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);  // ignored: not absolute
    setenv("HOME", dir_.path().c_str(), 1);
    EXPECT_EQ(yx::SettingsStore::config_folder(), dir_.path() + "/.config/MORVANEX");
    setenv("HOME", home.c_str(), 1);
}

TEST_F(SettingsTest, MissingValueReadsAsWorkingDirectoryAndIsStored) {
    yx::SettingsStore store;
    std::string cwd = std::filesystem::current_path().string();
    // lookup() has to come first: the read() after it stores the value.
    EXPECT_FALSE(store.lookup("ImageUtil", "opensrc"));
    EXPECT_EQ(store.read("ImageUtil", "opensrc"), cwd);
    EXPECT_EQ(store.lookup("ImageUtil", "opensrc"), cwd);
}

TEST_F(SettingsTest, ValuesRoundTripAcrossStoresAndIgnoreKeyCase) {
    yx::SettingsStore a;
    ASSERT_TRUE(a.write("etc", "paldft", "/pal/std.act"));
    ASSERT_TRUE(a.write("etc", "baudrate", "115200"));
    // A line break would end a plain ini line, and a backslash or an equals sign can be taken for
    // syntax, so the value must come back exactly as written.
    ASSERT_TRUE(a.write("GXFUtil", "savepath", "C:\\odd\nname=x"));
    ASSERT_TRUE(a.write("etc", "paldft", "/pal/other.act"));  // replaces
    yx::SettingsStore b;
    EXPECT_EQ(b.read("ETC", "PalDft"), "/pal/other.act");
    EXPECT_EQ(b.read("etc", "baudrate"), "115200");
    EXPECT_EQ(b.read("gxfutil", "savepath"), "C:\\odd\nname=x");
}

TEST_F(SettingsTest, ValueTooLongForTheBufferFallsBack) {
    yx::SettingsStore store;
    std::string cwd = std::filesystem::current_path().string();
    store.write("FontUtil", "saveexp", std::string(300, 'a'));
    // 300 characters do not fit 260, and the working directory then replaces the stored value.
    EXPECT_EQ(store.read("FontUtil", "saveexp", 260), cwd);
    EXPECT_EQ(store.lookup("FontUtil", "saveexp"), cwd);
    // When even the directory does not fit, the caller gets nothing.
    EXPECT_EQ(store.read("FontUtil", "opensrc", 2), "");
}

TEST_F(SettingsTest, UnwritableFileLeavesReadsAtTheWorkingDirectory) {
    yx::SettingsStore store = yx::SettingsStore::at_path("/proc/no/such/dir/x.ini");
    EXPECT_FALSE(store.write("etc", "port", "2"));
    // The fallback cannot be stored here, but the read still returns it.
    EXPECT_EQ(store.read("etc", "port"), std::filesystem::current_path().string());
}

}  // namespace
