// Path rules of the card utility, the tree insertion, the progress
// position and the link settings.
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "card/card_paths.h"
#include "card/card_tree.h"
#include "serial/card_protocol.h"
#include "serial/link_settings.h"
#include "serial/serial_devices.h"
#include "serial_fixture.h"

namespace {

using namespace yx::card;

struct PathCase {
    PathCheck (*check)(const std::string&);
    const char* input;
    const char* path;     // when accepted
    const char* message;  // when refused
};

// The message is compared in every row, so an accepted row carries an empty one. The rows expect
// transfer_path to trim spaces, lowercase and end the path with a backslash, while create_path and
// remove_path end it without one. create_path takes off a single trailing backslash: with two, an
// empty last name is left and the path is refused for its name length. A name of 8 characters
// passes, one of 11 does not.
TEST(CardPathRules, Table) {
    const PathCase cases[] = {
        {transfer_path, "  YX:\\Game ", "yx:\\game\\", ""},
        {transfer_path, "yx:\\", "yx:\\", ""},
        {transfer_path, "", "", text::kPathEmpty},
        {transfer_path, "   ", "", text::kPathEmpty},
        {transfer_path, "c:\\game", "", text::kRootPrefix},
        {create_path, "YX:\\Game", "yx:\\game", ""},
        {create_path, "yx:\\game\\", "yx:\\game", ""},
        {create_path, "yx:\\game\\toolongname", "", text::kDirNameLength},
        {create_path, "yx:\\game\\12345678", "yx:\\game\\12345678", ""},
        {create_path, "yx:", "", text::kPathError},
        {create_path, "yx:\\", "", text::kPathError},
        {create_path, "yx:\\game\\\\", "", text::kDirNameLength},
        {create_path, "ab:\\x", "", text::kRootPrefix},
        {create_path, "", "", text::kPathEmpty},
        {remove_path, "yx:", "", text::kFullPath},
        {remove_path, "yx:\\game\\", "yx:\\game", ""},
        {remove_path, "zz:\\game", "", text::kRootPrefix},
    };
    for (const PathCase& c : cases) {
        // The rows share the checks below, so this trace is what tells which input failed.
        SCOPED_TRACE(c.input);
        const PathCheck r = c.check(c.input);
        EXPECT_EQ(r.message, c.message);
        if (r.ok()) {
            EXPECT_EQ(r.path, c.path);
        }
    }
}

// A path of `n` bytes of legal names ("yx:\\abcdefgh\\abcdefgh\\...").
std::string path_of(std::size_t n) {
    // A backslash lands at offsets 3, 12, 21 and so on, which gives names of 8 letters. For 198 to
    // 200 bytes the last backslash is at 192, so the final name has 5 to 7 letters and only the
    // total length can cause a refusal.
    std::string p = "yx:";
    while (p.size() < n) p += p.size() % 9 == 3 ? '\\' : 'a';
    return p;
}

TEST(CardPathRules, LengthLimitIs200) {
    const std::string ok = path_of(198);  // 198 + backslash = 199
    EXPECT_TRUE(transfer_path(ok).ok()) << transfer_path(ok).detail;
    EXPECT_EQ(transfer_path(ok + "a").message, text::kPathTooLong);  // 200 with the backslash
    // These two checks add no backslash, so the bytes given are the bytes counted: 200 is refused,
    // and remove_path still takes 199.
    EXPECT_EQ(create_path(path_of(200)).message, text::kPathTooLong);
    EXPECT_EQ(remove_path(path_of(200)).message, text::kPathTooLong);
    EXPECT_TRUE(remove_path(path_of(199)).ok());
    // Counted in card bytes: 197 on the card, 283 in UTF-8.
    std::string korean = "yx:\\";
    // Each syllable is 2 bytes on the card and 3 in UTF-8. The card count is 4 + 21 * 9 + 4 = 197;
    // two more syllables make 201, while the last name still has only 8 bytes.
    for (int i = 0; i < 21; ++i) korean += "가가가가\\";
    korean += "가가";
    EXPECT_TRUE(remove_path(korean).ok()) << remove_path(korean).detail;
    EXPECT_EQ(remove_path(korean + "가가").message, text::kPathTooLong);
}

// insert returns the index of the new node, or -1 when the parent is not in the tree yet. A
// refused path takes no index, which is why the next insertion gives 3, and it is not added later
// when its parent arrives: five nodes remain. The parent is found whatever the case of the input,
// since paths are stored in lower case.
TEST(CardTree, ParentsBeforeChildrenOrphansDropped) {
    CardTree tree;
    EXPECT_EQ(tree.insert("yx:\\"), 0);
    EXPECT_EQ(tree.insert("YX:\\Game\\"), 1);
    EXPECT_EQ(tree.insert("yx:\\game\\demo\\"), 2);
    EXPECT_EQ(tree.insert("yx:\\x\\y\\"), -1);  // before its parent
    EXPECT_EQ(tree.insert("yx:\\x\\"), 3);
    EXPECT_EQ(tree.insert("yx:\\game\\file.gxf"), 4);  // no trailing backslash: the name is the rest
    const auto& n = tree.nodes();
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[0].label, "YX");
    EXPECT_EQ(n[1].label, "game");
    EXPECT_EQ(n[1].path, "yx:\\game\\");
    EXPECT_EQ(n[2].parent, 1);
    EXPECT_EQ(n[2].label, "demo");
    EXPECT_EQ(n[3].parent, 0);
    EXPECT_EQ(n[4].label, "file.gxf");
    EXPECT_EQ(n[4].parent, 1);
    EXPECT_EQ(CardTree::edit_text(n[0]), "yx:");
    EXPECT_EQ(CardTree::edit_text(n[2]), "yx:\\game\\demo");
}

// The expected values follow done * 6 / (size / 16), rounded down: 32768 * 6 / 4375 gives 44.
// Below 16 bytes size / 16 would be zero, so short files need another way: 2 of 10 gives 2 * 96 /
// 10 = 19. The product for the largest file here does not fit in 32 bits.
TEST(SerialProgress, FormulaAndShortFiles) {
    using yx::serial::progress_position;
    EXPECT_EQ(progress_position(0, 70000), 0);
    EXPECT_EQ(progress_position(70000, 70000), 96);  // 70000 * 6 / 4375
    EXPECT_EQ(progress_position(32768, 70000), 44);
    EXPECT_EQ(progress_position(0, 0), 0);
    EXPECT_EQ(progress_position(5, 5), 96);
    EXPECT_EQ(progress_position(2, 10), 19);
    EXPECT_EQ(progress_position(16, 16), 96);
    // No overflow for a file of nearly 4 GiB.
    EXPECT_EQ(progress_position(0xFFFFFFF0u, 0xFFFFFFF0u), 96);
}

// Reading an empty store also writes the defaults back, which the lookups confirm. Without a
// device entry the path comes from the port, one lower: port 2 is ttyS1. The device entry is
// written last because it would hide that derived path; the port keeps its own value beside it.
TEST(SerialLinkSettings, DefaultsAreStoredAndDeviceOverrides) {
    const std::string dir = cardtest::temp_dir();
    yx::SettingsStore store = yx::SettingsStore::at_path(dir + "/s.ini");
    yx::serial::LinkSettings s = yx::serial::read_link_settings(store);
    EXPECT_EQ(s.port, 1);
    EXPECT_EQ(s.baud, 115200);
    EXPECT_EQ(s.device, "/dev/ttyS0");
    EXPECT_EQ(store.lookup("etc", "port").value_or(""), "1");
    EXPECT_EQ(store.lookup("etc", "baudrate").value_or(""), "115200");
    store.write("etc", "port", "2");
    EXPECT_EQ(yx::serial::read_link_settings(store).device, "/dev/ttyS1");
    store.write("etc", "device", "/dev/ttyUSB0");
    s = yx::serial::read_link_settings(store);
    EXPECT_EQ(s.port, 2);
    EXPECT_EQ(s.device, "/dev/ttyUSB0");
}

// A fresh install whose settings dialog was only opened and cancelled, or
// whose settings were read by the generic read that fills in the working
// folder: the link still goes to port 1 at 115200.
TEST(SerialLinkSettings, FolderTextInPortAndSpeedCountsAsMissing) {
    const std::string dir = cardtest::temp_dir();
    yx::SettingsStore store = yx::SettingsStore::at_path(dir + "/s.ini");
    (void)store.read("etc", "port");
    (void)store.read("etc", "baudrate");
    // This has to follow the two reads above, which are made only for what they leave in the
    // store. The lookups below check that the defaults replaced that text.
    const yx::serial::LinkSettings s = yx::serial::read_link_settings(store);
    EXPECT_EQ(s.port, 1);
    EXPECT_EQ(s.baud, 115200);
    EXPECT_EQ(s.device, "/dev/ttyS0");
    EXPECT_EQ(store.lookup("etc", "port").value_or(""), "1");
    EXPECT_EQ(store.lookup("etc", "baudrate").value_or(""), "115200");
}

TEST(SerialDevices, GroupsInOrderAndPortsWithoutAUartLeftOut) {
    const std::string root = cardtest::temp_dir();
    const std::string dev = root + "/dev", sys = root + "/sys";
    // mkdir makes one level at a time, so each parent stands before its children in this list.
    for (const char* d : {"/dev", "/dev/serial", "/dev/serial/by-id", "/sys", "/sys/ttyS0", "/sys/ttyS1",
                          "/sys/ttyS10", "/sys/ttyS2"})
        ::mkdir((root + d).c_str(), 0755);
    // The names are created out of order on purpose of the sorting check, and tty and ttyS, which
    // have no number, must not be listed.
    for (const char* f : {"ttyS0", "ttyS1", "ttyS2", "ttyS10", "ttyUSB1", "ttyUSB0", "ttyACM0", "tty", "ttyS",
                          "serial/by-id/usb-FTDI_FT232R-if00-port0"})
        cardtest::write_file(dev + "/" + f, {});
    cardtest::write_file(sys + "/ttyS0/type", {'4', '\n'});
    cardtest::write_file(sys + "/ttyS1/type", {'0', '\n'});  // no UART behind it
    cardtest::write_file(sys + "/ttyS2/type", {'4', '\n'});
    cardtest::write_file(sys + "/ttyS10/type", {'4', '\n'});
    // Numbers sort by value, so ttyS10 comes after ttyS2. The USB and ACM ports have no type file
    // under sys and are listed all the same.
    const std::vector<std::string> want{dev + "/ttyS0",   dev + "/ttyS2",   dev + "/ttyS10",
                                        dev + "/ttyUSB0", dev + "/ttyUSB1", dev + "/ttyACM0",
                                        dev + "/serial/by-id/usb-FTDI_FT232R-if00-port0"};
    EXPECT_EQ(yx::serial::list_serial_devices(dev, sys), want);
    EXPECT_TRUE(yx::serial::list_serial_devices(root + "/none", sys).empty());
}

}  // namespace
