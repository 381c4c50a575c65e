// Directories: create, list, count, grow, remove, attributes, move and
// rename, and the refusals that keep entries and chains consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "card_fixture.h"
#include "yxstdio/mediafat/mediafat_internal.h"

using namespace fattest;

namespace {

// Adds one measure to the formatted card: the bytes in use. Tests read it before and after an
// operation and compare, so a cluster lost or freed twice shows up as a difference.
class FatDirTest : public FormattedCard {
protected:
    // Asks the volume anew at each call. It uses EXPECT_EQ because gtest's ASSERT macros return
    // without a value and so cannot stand in a function that returns one.
    udword used() {
        sVOL_INFO v;
        EXPECT_EQ(smGetVolInfo("yx:", &v), SM_OK);
        return v.used_size;
    }
};

TEST_F(FatDirTest, NamesAreCaseFolded) {
    ASSERT_EQ(put_file("yx:\\ok.txt", pattern(10, 1)), SM_OK);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\OK.TXT", back), SM_OK);
    EXPECT_EQ(back, pattern(10, 1));
    // The stored name is upper case though it was created in lower case. The root lists no "." or
    // ".." of its own, so the file is the one entry.
    EXPECT_EQ(list_dir("yx:\\"), std::vector<std::string>{"OK.TXT"});
}

TEST_F(FatDirTest, NewDirectoryListsDotEntriesFirst) {
    ASSERT_EQ(YxDirCreate("yx:\\game", 0), SM_OK);
    // The check for an existing name folds case too, so "GAME" collides with "game".
    EXPECT_EQ(YxDirCreate("yx:\\GAME", 0), ERR_FILE_EXIST);
    ASSERT_EQ(put_file("yx:\\game\\data.bin", pattern(5, 2)), SM_OK);
    EXPECT_EQ(list_dir("yx:\\game"), (std::vector<std::string>{".", "..", "DATA.BIN"}));
    udword n = 0;
    // The path may end in a backslash. The count of 3 takes in the two dot entries besides
    // DATA.BIN.
    ASSERT_EQ(YxDirEnumNum("yx:\\game\\", &n), SM_OK);
    EXPECT_EQ(n, 3u);
    YXFILEATTR a;
    ASSERT_EQ(YxFileAttr("yx:\\game", &a), SM_OK);
    EXPECT_EQ(a.attr, (udword)ATTRIB_DIR);
    EXPECT_EQ(YxFileAttr("yx:\\", &a), ERR_ROOT_DIR);
    // Listing past the end gives the entries there are.
    YXDIRENTRY e[5];
    udword got = 0;
    // Index 1 skips ".", so of the five entries asked for only ".." and DATA.BIN are left. The
    // call reports ERR_EOF but still fills the array and the count, and e[1] is the directory's
    // third entry.
    EXPECT_EQ(YxDirEnumList("yx:\\game", 1, 5, e, &got), ERR_EOF);
    EXPECT_EQ(got, 2u);
    EXPECT_STREQ((const char*)e[1].name, "DATA.BIN");
}

TEST_F(FatDirTest, RefusedNames) {
    // Names must fit 8.3: "x.html" has a four-letter extension, "abcdefghi.t" a nine-letter base,
    // and "abcdefghijklm" is too long without a dot. A missing parent directory is told apart from
    // a bad name by ERR_NOT_FOUND.
    struct Case {
        const char* path;
        ERR_CODE err;
    } cases[] = {
        {"yx:\\x.html", ERR_INVALID_PARAM},        {"yx:\\abcdefghi.t", ERR_INVALID_PARAM},
        {"yx:\\abcdefghijklm", ERR_INVALID_PARAM}, {"yx:\\.", ERR_INVALID_PARAM},
        {"yx:\\..", ERR_INVALID_PARAM},            {"yx:\\no\\such.txt", ERR_NOT_FOUND},
        {"zz:\\a.txt", ERR_INVALID_PARAM},
    };
    // File and directory creation are held to the same error for each path, so both must apply the
    // same name rules.
    for (const Case& c : cases) {
        F_HANDLE h;
        EXPECT_EQ(YxFileCreate(c.path, NOT_IF_EXIST, &h), c.err) << c.path;
        EXPECT_EQ(YxDirCreate(c.path, 0), c.err == ERR_NOT_FOUND ? ERR_NOT_FOUND : c.err) << c.path;
    }
}

// A path through a file does not treat the file's data as entries.
TEST_F(FatDirTest, PathThroughAFileIsNotFound) {
    ASSERT_EQ(put_file("yx:\\f.bin", pattern(4000, 3)), SM_OK);
    F_HANDLE h;
    EXPECT_EQ(YxFileCreate("yx:\\f.bin\\x.txt", NOT_IF_EXIST, &h), ERR_NOT_FOUND);
    udword n;
    EXPECT_EQ(YxDirEnumNum("yx:\\f.bin", &n), ERR_INVALID_PARAM);
    // An empty file written by another system names cluster 0, the root's
    // number: it is still a file, and the root is not listed in its place.
    ASSERT_EQ(put_file("yx:\\empty.bin", {}), SM_OK);
    ubyte entry[32];
    udword cl = 0, off = 0;
    ASSERT_EQ(sm_FindEntryInDirectory(0, FIND_FILE_NAME, ROOT_HANDLE, (uintptr_t)"empty.bin", entry, &cl, &off), SM_OK);
    entry[26] = entry[27] = 0;
    ASSERT_EQ(sm_WriteEntry(0, cl, off, entry), SM_OK);
    YXDIRENTRY e[4];
    udword got = 0;
    EXPECT_EQ(YxDirEnumNum("yx:\\empty.bin", &n), ERR_INVALID_PARAM);
    EXPECT_EQ(YxDirEnumList("yx:\\empty.bin", 0, 4, e, &got), ERR_INVALID_PARAM);
    EXPECT_EQ(got, 0u);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\f.bin", back), SM_OK);
    EXPECT_EQ(back, pattern(4000, 3));
}

TEST_F(FatDirTest, SubdirectoryGrowsByAZeroedCluster) {
    format(DI_2M);  // 4 KiB clusters: 128 entries each
    ASSERT_EQ(YxDirCreate("yx:\\many", 0), SM_OK);
    YXFILEATTR a;
    ASSERT_EQ(YxFileAttr("yx:\\many", &a), SM_OK);
    // With "." and "..", 126 empty files make 128 entries, which fill the directory's single
    // cluster exactly. The chain must still end at that first cluster, as nothing needs a second
    // one yet.
    for (int i = 0; i < 126; ++i) ASSERT_EQ(put_file("yx:\\many\\f" + std::to_string(i), {}), SM_OK);
    EXPECT_EQ(sm_GetFAT(0, a.cluster), (udword)LAST_CLUSTER);
    // Kept from before the growth, to be compared after it: the sector must differ once the new
    // cluster is linked in.
    std::vector<uint8_t> fat_before = read_sector(12);
    ASSERT_EQ(put_file("yx:\\many\\f126", pattern(3, 3)), SM_OK);  // the 129th entry
    udword second = sm_GetFAT(0, a.cluster);
    ASSERT_TRUE(sm_IsDataCluster(0, second));
    // Growth adds exactly one cluster, and that one ends the chain.
    EXPECT_EQ(sm_GetFAT(0, second), (udword)LAST_CLUSTER);
    EXPECT_NE(read_sector(12), fat_before);
    udword n = 0;
    ASSERT_EQ(YxDirEnumNum("yx:\\many", &n), SM_OK);
    // Two dot entries and 127 files. A zero first byte ends a FAT directory, so old data left in
    // the new cluster could be counted as further entries and push this above 129.
    EXPECT_EQ(n, 129u);
    // After a remount the file behind the cluster border must still be found, through the chain as
    // the card holds it.
    ASSERT_EQ(sm_FATInit(0), SM_OK);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\many\\f126", back), SM_OK);
    EXPECT_EQ(back, pattern(3, 3));
}

TEST_F(FatDirTest, RemovingFilesFreesTheirClusters) {
    const udword base = used();
    ASSERT_EQ(put_file("yx:\\empty.txt", {}), SM_OK);
    EXPECT_EQ(used(), base + 8192);  // a new file owns one cluster
    ASSERT_EQ(YxFileRemove("yx:\\empty.txt"), SM_OK);
    EXPECT_EQ(used(), base);
    // 50000 bytes take seven clusters of 8192, since six hold only 49152. The removal has to free
    // the whole chain, not just its first cluster.
    ASSERT_EQ(put_file("yx:\\big.bin", pattern(50000, 4)), SM_OK);
    ASSERT_EQ(YxFileRemove("yx:\\big.bin"), SM_OK);
    EXPECT_EQ(used(), base);
    EXPECT_EQ(YxFileRemove("yx:\\big.bin"), ERR_NOT_FOUND);
}

TEST_F(FatDirTest, RemoveDirectoryModes) {
    const udword base = used();
    ASSERT_EQ(YxDirCreate("yx:\\a", 0), SM_OK);
    ASSERT_EQ(put_file("yx:\\a\\one.txt", pattern(10, 1)), SM_OK);
    // A single file is enough to make this mode refuse, and the directory stays usable for the
    // steps below.
    EXPECT_EQ(YxDirRemove("yx:\\a", NOT_IF_NOT_EMPTY), ERR_DIR_NOT_EMPTY);
    ASSERT_EQ(YxDirCreate("yx:\\a\\b", 0), SM_OK);
    ASSERT_EQ(YxDirCreate("yx:\\a\\b\\c", 0), SM_OK);
    ASSERT_EQ(put_file("yx:\\a\\b\\c\\deep.bin", pattern(20000, 2)), SM_OK);
    ASSERT_EQ(put_file("yx:\\a\\b\\two.bin", pattern(9000, 3)), SM_OK);
    ASSERT_EQ(YxDirCreate("yx:\\a\\e", 0), SM_OK);
    // The tree is three levels deep and mixes files, nested directories and the empty directory e.
    // Everything under it goes in one call, and the used size below returns to the base only if
    // each chain was freed.
    ASSERT_EQ(YxDirRemove("yx:\\a", ALWAYS_DELETE), SM_OK);
    EXPECT_TRUE(list_dir("yx:\\").empty());
    EXPECT_EQ(used(), base);
    // With ALWAYS_DELETE a directory that is not there counts as success, unlike YxFileRemove,
    // which answers ERR_NOT_FOUND for a missing file.
    EXPECT_EQ(YxDirRemove("yx:\\a", ALWAYS_DELETE), SM_OK);  // gone already
    ASSERT_EQ(put_file("yx:\\f.txt", {}), SM_OK);
    EXPECT_EQ(YxDirRemove("yx:\\f.txt", ALWAYS_DELETE), ERR_INVALID_PARAM);
    ASSERT_EQ(YxDirCreate("yx:\\e", 0), SM_OK);
    // A new directory still holds "." and "..", so these two do not count as contents.
    EXPECT_EQ(YxDirRemove("yx:\\e", NOT_IF_NOT_EMPTY), SM_OK);
}

// Files and directories go through the call that fits them, and nothing
// that an open handle still uses is taken away.
TEST_F(FatDirTest, RemovalRefusals) {
    ASSERT_EQ(YxDirCreate("yx:\\d", 0), SM_OK);
    ASSERT_EQ(put_file("yx:\\d\\in.txt", pattern(100, 1)), SM_OK);
    EXPECT_EQ(YxFileRemove("yx:\\d"), ERR_INVALID_PARAM);
    F_HANDLE h;
    // ALWAYS_CREATE may replace a file but not a directory of that name.
    EXPECT_EQ(YxFileCreate("yx:\\d", ALWAYS_CREATE, &h), ERR_FILE_EXIST);
    EXPECT_EQ(YxFileOpen("yx:\\d", OPEN_R, &h), ERR_INVALID_PARAM);
    ASSERT_EQ(YxFileOpen("yx:\\d\\in.txt", OPEN_R | OPEN_W, &h), SM_OK);
    EXPECT_EQ(YxFileRemove("yx:\\d\\in.txt"), ERR_FILE_OPENED);
    F_HANDLE h2;
    // Replacing would free the clusters that h still uses, so even ALWAYS_CREATE is refused while
    // the file is open.
    EXPECT_EQ(YxFileCreate("yx:\\d\\in.txt", ALWAYS_CREATE, &h2), ERR_FILE_OPENED);
    // The open file lies inside the directory, so the refusal must come from looking at the
    // contents. The listing after the close shows that nothing was removed on the way.
    EXPECT_EQ(YxDirRemove("yx:\\d", ALWAYS_DELETE), ERR_FILE_OPENED);
    ASSERT_EQ(YxFileClose(h), SM_OK);
    EXPECT_EQ(list_dir("yx:\\d"), (std::vector<std::string>{".", "..", "IN.TXT"}));
    ASSERT_EQ(YxFileRemove("yx:\\d\\in.txt"), SM_OK);
}

TEST_F(FatDirTest, WriteStatKeepsTheDirectoryBit) {
    ASSERT_EQ(put_file("yx:\\f.txt", pattern(10, 1)), SM_OK);
    ASSERT_EQ(YxDirCreate("yx:\\d", 0), SM_OK);
    sFILE_STAT st{};
    // The file is given the directory bit and, further down, the directory is written without it.
    // Each must keep its real kind while the other bit, 0x01, is taken over.
    st.attr = ATTRIB_DIR | 0x01;
    // FAT keeps seconds in steps of two, so an even value such as 10 reads back unchanged where an
    // odd one would not.
    st.time = {2005, 6, 7, 8, 9, 10, 0};
    ASSERT_EQ(smWriteStat("yx:\\f.txt", &st), SM_OK);
    st.attr = 0x01;
    ASSERT_EQ(smWriteStat("yx:\\d", &st), SM_OK);
    sFILE_STAT f, d;
    ASSERT_EQ(smReadStat("yx:\\f.txt", &f), SM_OK);
    ASSERT_EQ(smReadStat("yx:\\d", &d), SM_OK);
    EXPECT_EQ(f.attr, 0x01u);
    EXPECT_EQ(d.attr, (udword)(ATTRIB_DIR | 0x01));
    EXPECT_EQ(f.time.year, 2005);
    EXPECT_EQ(f.time.month, 6);
    EXPECT_EQ(f.time.day, 7);
    EXPECT_EQ(f.time.hour, 8);
    EXPECT_EQ(f.time.min, 9);
    EXPECT_EQ(f.time.sec, 10);
    // The structure written had a size of 0, yet the file keeps its 10 bytes: the size is not
    // taken from the caller.
    EXPECT_EQ(f.size, 10u);
}

TEST_F(FatDirTest, RenameInPlace) {
    ASSERT_EQ(put_file("yx:\\a.txt", pattern(100, 1)), SM_OK);
    ASSERT_EQ(put_file("yx:\\b.txt", pattern(200, 2)), SM_OK);
    ASSERT_EQ(put_file("yx:\\c.txt", pattern(300, 3)), SM_OK);
    ASSERT_EQ(YxFileRename("yx:\\b.txt", "yx:\\z.bin"), SM_OK);
    // Z.BIN stands second, where B.TXT was: the entry is changed in its place and not removed and
    // added again at the end.
    EXPECT_EQ(list_dir("yx:\\"), (std::vector<std::string>{"A.TXT", "Z.BIN", "C.TXT"}));
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\z.bin", back), SM_OK);
    EXPECT_EQ(back, pattern(200, 2));
    // Onto an existing name: refused, both files unchanged.
    EXPECT_EQ(YxFileRename("yx:\\a.txt", "yx:\\c.txt"), ERR_FILE_EXIST);
    ASSERT_EQ(get_file("yx:\\a.txt", back), SM_OK);
    EXPECT_EQ(back, pattern(100, 1));
    ASSERT_EQ(get_file("yx:\\c.txt", back), SM_OK);
    EXPECT_EQ(back, pattern(300, 3));
    // To its own name in other letters: nothing to do.
    EXPECT_EQ(YxFileRename("yx:\\a.txt", "yx:\\A.TXT"), SM_OK);
    ASSERT_EQ(YxDirCreate("yx:\\d", 0), SM_OK);
    // A rename stays within one directory. Going to another one is the work of YxFileMove.
    EXPECT_EQ(YxFileRename("yx:\\a.txt", "yx:\\d\\a.txt"), ERR_INVALID_PARAM);
    EXPECT_EQ(YxFileRename("yx:\\nope.txt", "yx:\\x.txt"), ERR_NOT_FOUND);
    // Both calls want a path with its drive. For the move, a source without one is enough to be
    // refused.
    EXPECT_EQ(YxFileRename("a.txt", "x.txt"), ERR_INVALID_PARAM);
    EXPECT_EQ(YxFileMove("a.txt", "yx:\\x.txt"), ERR_INVALID_PARAM);
}

TEST_F(FatDirTest, MoveBetweenDirectories) {
    ASSERT_EQ(YxDirCreate("yx:\\src", 0), SM_OK);
    ASSERT_EQ(YxDirCreate("yx:\\dst", 0), SM_OK);
    ASSERT_EQ(put_file("yx:\\src\\f.bin", pattern(30000, 5)), SM_OK);
    ASSERT_EQ(put_file("yx:\\dst\\g.bin", pattern(10, 6)), SM_OK);
    EXPECT_EQ(YxFileMove("yx:\\src\\f.bin", "yx:\\dst\\g.bin"), ERR_FILE_EXIST);
    // A destination directory that does not exist gives ERR_FILE_EXIST as well, so this code alone
    // does not tell a caller that the target name is taken. A missing source gives
    // ERR_FILE_NOT_EXIST, where a rename gives ERR_NOT_FOUND.
    EXPECT_EQ(YxFileMove("yx:\\src\\f.bin", "yx:\\none\\f.bin"), ERR_FILE_EXIST);
    EXPECT_EQ(YxFileMove("yx:\\none\\f.bin", "yx:\\dst\\f.bin"), ERR_FILE_NOT_EXIST);
    ASSERT_EQ(YxFileMove("yx:\\src\\f.bin", "yx:\\dst\\f.bin"), SM_OK);
    EXPECT_EQ(list_dir("yx:\\src"), (std::vector<std::string>{".", ".."}));
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\dst\\f.bin", back), SM_OK);
    EXPECT_EQ(back, pattern(30000, 5));
}

// A moved directory's ".." names its new parent, and a directory never
// moves into its own subtree.
TEST_F(FatDirTest, MovingDirectories) {
    ASSERT_EQ(YxDirCreate("yx:\\a", 0), SM_OK);
    ASSERT_EQ(YxDirCreate("yx:\\a\\b", 0), SM_OK);
    ASSERT_EQ(YxDirCreate("yx:\\c", 0), SM_OK);
    ASSERT_EQ(put_file("yx:\\a\\b\\x.txt", pattern(50, 1)), SM_OK);
    // Moving a below its own child b would cut both off from the root as a loop. The next line
    // tries the same directly inside a.
    EXPECT_EQ(YxFileMove("yx:\\a", "yx:\\a\\b\\a"), ERR_INVALID_PARAM);
    EXPECT_EQ(YxFileMove("yx:\\a", "yx:\\a\\a"), ERR_INVALID_PARAM);
    ASSERT_EQ(YxFileMove("yx:\\a\\b", "yx:\\c\\b"), SM_OK);
    YXFILEATTR c, dotdot;
    ASSERT_EQ(YxFileAttr("yx:\\c", &c), SM_OK);
    ASSERT_EQ(YxFileAttr("yx:\\c\\b\\..", &dotdot), SM_OK);
    EXPECT_EQ(dotdot.cluster, c.cluster);
    std::vector<uint8_t> back;
    // The path goes up through ".." and down again. It resolves only if ".." leads to c, because a
    // no longer has an entry b.
    ASSERT_EQ(get_file("yx:\\c\\b\\..\\b\\x.txt", back), SM_OK);
    EXPECT_EQ(back, pattern(50, 1));
    ASSERT_EQ(YxFileMove("yx:\\c\\b", "yx:\\b"), SM_OK);
    ASSERT_EQ(YxFileAttr("yx:\\b\\..", &dotdot), SM_OK);
    // FAT writes cluster 0 in ".." when the parent is the root.
    EXPECT_EQ(dotdot.cluster, 0u);
}

// A move whose add fails keeps the file where it was.
TEST_F(FatDirTest, MoveIntoAFullRootKeepsTheFile) {
    ASSERT_EQ(YxDirCreate("yx:\\d", 0), SM_OK);
    ASSERT_EQ(put_file("yx:\\d\\keep.bin", pattern(12000, 7)), SM_OK);
    ASSERT_EQ(YxNoFATUpdate("yx:"), SM_OK);
    int made = 1;
    ERR_CODE err = SM_OK;
    // Directories are added until the root refuses one. The bound of 300 only ends the loop if
    // that never happens, in which case err is still SM_OK and the next check fails.
    for (; made < 300 && err == SM_OK; ++made) err = YxDirCreate(("yx:\\r" + std::to_string(made)).c_str(), 0);
    EXPECT_EQ(err, ERR_OUT_OF_ROOT_ENTRY);
    ASSERT_EQ(YxFATUpdate("yx:"), SM_OK);
    const udword before = used();
    EXPECT_EQ(YxFileMove("yx:\\d\\keep.bin", "yx:\\keep.bin"), ERR_OUT_OF_ROOT_ENTRY);
    // The failed move must neither free the file's clusters nor leave new ones taken.
    EXPECT_EQ(used(), before);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\d\\keep.bin", back), SM_OK);
    EXPECT_EQ(back, pattern(12000, 7));
}

// A file moved while open is closed into its new directory.
TEST_F(FatDirTest, MoveOfAnOpenFile) {
    ASSERT_EQ(YxDirCreate("yx:\\d", 0), SM_OK);
    F_HANDLE h;
    ASSERT_EQ(YxFileCreate("yx:\\f.bin", NOT_IF_EXIST, &h), SM_OK);
    std::vector<uint8_t> bytes = pattern(20000, 9);
    ASSERT_EQ(YxFileWrite(h, bytes.data(), 20000), SM_OK);
    // The handle is still open, so the close comes after the entry has changed place. It has to
    // record the size in the entry under d, or the file would not read back whole from there.
    ASSERT_EQ(YxFileMove("yx:\\f.bin", "yx:\\d\\f.bin"), SM_OK);
    ASSERT_EQ(YxFileClose(h), SM_OK);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\d\\f.bin", back), SM_OK);
    EXPECT_EQ(back, bytes);
}

// The names of a directory counted entry by entry from its start, as the
// listing did before it kept its position: the reference for the listing.
std::vector<std::string> names_by_index(F_HANDLE dir) {
    std::vector<std::string> names;
    for (udword i = 0;; ++i) {
        ubyte e[32], n11[11];
        char name[16];
        if (sm_FindEntryInDirectory(0, FIND_FILE_INDEX, dir, i, e, NULL, NULL) != SM_OK) break;
        sm_EntryName(e, n11);
        sm_FATNameToString(n11, name);
        names.emplace_back(name);
    }
    return names;
}

// Reading a directory a few entries a call goes on from where the last call
// stopped; whatever changed in between (entries removed or added before or
// after that point, a listing of another directory, a remount) shows in
// the next call as a listing from the start would show it.
TEST_F(FatDirTest, ListingInStepsFollowsChangesBetweenCalls) {
    format(DI_2M);  // 4 KiB clusters: 128 entries each, so the walk crosses clusters
    ASSERT_EQ(YxDirCreate("yx:\\d", 0), SM_OK);
    ASSERT_EQ(YxDirCreate("yx:\\other", 0), SM_OK);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(put_file("yx:\\d\\f" + std::to_string(i), {}), SM_OK);
    YXFILEATTR a;
    ASSERT_EQ(YxFileAttr("yx:\\d", &a), SM_OK);
    const F_HANDLE dir = (F_HANDLE)a.cluster;

    struct Step {
        udword start, count;
        const char* change;  // done before the call
    } steps[] = {
        {0, 7, ""},           {7, 1, ""},           {8, 120, ""},       {128, 5, "remove f2"},
        {133, 1, "remove f200"}, {134, 3, "add late"}, {137, 2, "list other"}, {139, 1, "remount"},
        {100, 4, ""},         {140, 200, ""},       {60, 1, "add early"},   {61, 400, ""},
    };
    int added = 0;
    for (const Step& s : steps) {
        const std::string change = s.change;
        if (change == "remove f2") {
            ASSERT_EQ(YxFileRemove("yx:\\d\\f2"), SM_OK);
        } else if (change == "remove f200") {
            ASSERT_EQ(YxFileRemove("yx:\\d\\f200"), SM_OK);
        } else if (change == "add late" || change == "add early") {
            ASSERT_EQ(put_file("yx:\\d\\n" + std::to_string(added++), {}), SM_OK);
        } else if (change == "list other") {
            EXPECT_EQ(list_dir("yx:\\other").size(), 2u);
        } else if (change == "remount") {
            ASSERT_EQ(sm_FATInit(0), SM_OK);
        }
        const std::vector<std::string> want = names_by_index(dir);
        std::vector<YXDIRENTRY> got(s.count);
        udword n = 0;
        const ERR_CODE err = YxDirEnumList("yx:\\d", s.start, s.count, got.data(), &n);
        const udword expect_n = s.start >= want.size() ? 0 : std::min<udword>(s.count, (udword)want.size() - s.start);
        EXPECT_EQ(err, expect_n == s.count ? SM_OK : ERR_EOF) << s.start;
        ASSERT_EQ(n, expect_n) << s.start;
        for (udword i = 0; i < n; ++i) EXPECT_EQ((const char*)got[i].name, want[s.start + i]) << s.start + i;
    }
}

// A directory whose chain breaks after its first cluster lists what lies
// before the break, then reports the broken chain, also to a listing that
// goes on from a kept position.
TEST_F(FatDirTest, ListingStopsAtABrokenChain) {
    format(DI_2M);
    ASSERT_EQ(YxDirCreate("yx:\\d", 0), SM_OK);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(put_file("yx:\\d\\f" + std::to_string(i), {}), SM_OK);
    YXFILEATTR a;
    ASSERT_EQ(YxFileAttr("yx:\\d", &a), SM_OK);
    YXDIRENTRY e[200];
    udword n = 0;
    ASSERT_EQ(YxDirEnumList("yx:\\d", 0, 100, e, &n), SM_OK);
    const udword second = sm_GetFAT(0, a.cluster);
    sm_SetFAT(0, a.cluster, UNUSED_CLUSTER);  // the chain now ends in a free entry
    EXPECT_EQ(YxDirEnumList("yx:\\d", 100, 100, e, &n), ERR_INCORRECT_FAT);
    EXPECT_EQ(n, 28u);  // 128 entries in the first cluster
    sm_SetFAT(0, a.cluster, second);
    EXPECT_EQ(YxDirEnumList("yx:\\d", 100, 100, e, &n), SM_OK);
    EXPECT_EQ(n, 100u);
}

// The allocator gives the lowest free cluster, as a search from cluster 2
// would, through a random run of writes, removals, growing files and
// remounts.
TEST_F(FatDirTest, AllocationGivesTheLowestFreeCluster) {
    auto lowest_free = [] {
        for (udword c = 2; c < s_fatTableIndexCount[0]; ++c)
            if (sm_GetFAT(0, c) == UNUSED_CLUSTER) return c;
        return (udword)0;
    };
    std::srand(7);
    std::vector<std::string> present;
    for (int round = 0; round < 150; ++round) {
        const int op = std::rand() % 8;
        if (op < 4 || present.empty()) {
            const std::string name = "yx:\\r" + std::to_string(round);
            const ERR_CODE err = put_file(name, pattern((size_t)(std::rand() % 60000), (unsigned)round));
            if (err == SM_OK) {
                present.push_back(name);
            } else {
                ASSERT_EQ(err, ERR_NO_EMPTY_CLUSTER);
            }
        } else if (op < 7) {
            const size_t k = (size_t)std::rand() % present.size();
            ASSERT_EQ(YxFileRemove(present[k].c_str()), SM_OK);
            present.erase(present.begin() + (long)k);
        } else {
            ASSERT_EQ(sm_FATInit(0), SM_OK);
        }
        udword c = 0;
        const udword want = lowest_free();
        const ERR_CODE err = smcAllocCluster(0, &c);
        if (want == 0) {
            EXPECT_EQ(err, ERR_NO_EMPTY_CLUSTER) << round;
        } else {
            ASSERT_EQ(err, SM_OK) << round;
            EXPECT_EQ(c, want) << round;
        }
    }
}

// Lookups by name in any order (entries looked up before, after or at the
// last one found, names that are not there) find the entry a walk from
// the directory's start finds; a chain broken behind the last entry found
// still lets the entries before the break be found.
TEST_F(FatDirTest, LookupsInAnyOrderFindTheFirstMatch) {
    format(DI_2M);  // 128 entries a cluster
    ASSERT_EQ(YxDirCreate("yx:\\d", 0), SM_OK);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(put_file("yx:\\d\\f" + std::to_string(i), {}), SM_OK);
    YXFILEATTR a;
    ASSERT_EQ(YxFileAttr("yx:\\d", &a), SM_OK);
    const F_HANDLE dir = (F_HANDLE)a.cluster;
    const std::vector<std::string> names = names_by_index(dir);
    auto where = [&](size_t index) {
        udword cl = 0, off = 0;
        EXPECT_EQ(sm_FindEntryInDirectory(0, FIND_FILE_INDEX, dir, index, NULL, &cl, &off), SM_OK);
        return std::make_pair(cl, off);
    };
    auto lookup = [&](const std::string& name, udword* cl, udword* off) {
        return sm_FindEntryInDirectory(0, FIND_FILE_NAME, dir, (uintptr_t)name.c_str(), NULL, cl, off);
    };
    std::srand(3);
    for (int k = 0; k < 400; ++k) {
        const size_t i = (size_t)std::rand() % (names.size() + 20);
        udword cl = 0, off = 0;
        if (i >= names.size()) {
            EXPECT_EQ(lookup("absent" + std::to_string(i), &cl, &off), ERR_NOT_FOUND);
            continue;
        }
        ASSERT_EQ(lookup(names[i], &cl, &off), SM_OK) << names[i];
        EXPECT_EQ(std::make_pair(cl, off), where(i)) << names[i];
    }
    // The chain ends in a free entry after its second cluster.
    const udword second = sm_GetFAT(0, a.cluster);
    sm_SetFAT(0, second, UNUSED_CLUSTER);
    udword cl = 0, off = 0;
    ASSERT_EQ(lookup("F200", &cl, &off), SM_OK);  // in the second cluster
    EXPECT_EQ(lookup("F3", &cl, &off), SM_OK);
    EXPECT_EQ(std::make_pair(cl, off), where(5));  // ".", "..", F0, F1, F2, F3
    ASSERT_EQ(lookup("F200", &cl, &off), SM_OK);
    EXPECT_EQ(lookup("F299", &cl, &off), ERR_INCORRECT_FAT);
    EXPECT_EQ(lookup("absent", &cl, &off), ERR_INCORRECT_FAT);
}

}  // namespace
