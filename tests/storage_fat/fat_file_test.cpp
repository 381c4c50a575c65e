// Open files: the write cache, reads across the cache and the card,
// seeking, instances, pre-allocation, running out of clusters, and a
// randomized run against a model of the file's bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "card_fixture.h"
#include "yxstdio/mediafat/mediafat_internal.h"

using namespace fattest;

namespace {

class FatFileTest : public FormattedCard {
protected:
    // Counts the clusters of a chain by following the FAT until a value that is no data cluster,
    // such as LAST_CLUSTER. A first value that is itself no data cluster gives 0, and the bound of
    // 100000 ends a chain that loops.
    static udword chain_length(udword first) {
        udword n = 0;
        for (udword c = first; sm_IsDataCluster(0, c) && n < 100000; c = sm_GetFAT(0, c)) ++n;
        return n;
    }
};

// A file created unlisted is listed only by its close, whole and with its
// size. One refused at its close (a file of its name came meanwhile) or
// abandoned leaves its clusters free.
TEST_F(FatFileTest, UnlistedFileAppearsWholeAtItsClose) {
    sVOL_INFO start;
    ASSERT_EQ(smGetVolInfo("yx:", &start), SM_OK);
    const std::vector<uint8_t> u = pattern(20000, 3);
    F_HANDLE h;
    ASSERT_EQ(sm_CreateFileUnlisted("yx:\\u.bin", NOT_IF_EXIST, &h), SM_OK);
    // All the data is written, yet the listing below is still empty: the name enters the directory
    // at the close and not before.
    ASSERT_EQ(YxFileWrite(h, u.data(), u.size()), SM_OK);
    EXPECT_TRUE(list_dir("yx:\\").empty());
    ASSERT_EQ(YxFileClose(h), SM_OK);
    EXPECT_EQ(list_dir("yx:\\"), std::vector<std::string>{"U.BIN"});
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\u.bin", back), SM_OK);
    EXPECT_EQ(back, u);

    ASSERT_EQ(sm_CreateFileUnlisted("yx:\\v.bin", NOT_IF_EXIST, &h), SM_OK);
    ASSERT_EQ(YxFileWrite(h, u.data(), 5000), SM_OK);
    // This succeeds although v.bin is being written through h, because the unlisted file has no
    // entry to collide with. The conflict appears when h is closed, and the listed file wins.
    ASSERT_EQ(put_file("yx:\\v.bin", pattern(10, 4)), SM_OK);
    EXPECT_EQ(YxFileClose(h), ERR_FILE_EXIST);
    ASSERT_EQ(get_file("yx:\\v.bin", back), SM_OK);
    EXPECT_EQ(back, pattern(10, 4));

    ASSERT_EQ(sm_CreateFileUnlisted("yx:\\w.bin", NOT_IF_EXIST, &h), SM_OK);
    ASSERT_EQ(YxFileWrite(h, u.data(), 9000), SM_OK);
    ASSERT_EQ(sm_AbandonFile(h), SM_OK);
    // Abandoning gives up the handle as well, so a later close finds nothing open.
    EXPECT_EQ(YxFileClose(h), ERR_FILE_NOT_OPENED);
    ASSERT_EQ(YxFileCreate("yx:\\x.bin", NOT_IF_EXIST, &h), SM_OK);
    EXPECT_EQ(sm_AbandonFile(h), ERR_INVALID_PARAM);  // a listed file is closed, not abandoned
    ASSERT_EQ(YxFileClose(h), SM_OK);

    ASSERT_EQ(sm_FATInit(0), SM_OK);
    sVOL_INFO end;
    ASSERT_EQ(smGetVolInfo("yx:", &end), SM_OK);
    const udword cluster = 16 * 512;
    // With clusters of 8192 bytes, u needs three for its 20000 bytes, the listed v one for its 10,
    // and x keeps the one a new file owns. The refused v and the abandoned w add nothing.
    EXPECT_EQ(end.used_size, start.used_size + (3 + 1 + 1) * cluster);  // u, v and the empty x
}

// Files closed unlisted are listed together, in order; the listing stops
// at one whose name was taken meanwhile, and its clusters and those of the
// files after it are free again.
TEST_F(FatFileTest, UnlistedFilesListedTogetherStopAtARefusedOne) {
    sVOL_INFO start;
    ASSERT_EQ(smGetVolInfo("yx:", &start), SM_OK);
    const char* names[] = {"yx:\\a.bin", "yx:\\b.bin", "yx:\\c.bin"};
    // Each record is filled by sm_CloseUnlisted and is what links the written clusters to the
    // later sm_ListFiles, as the handle is closed by then.
    sUNLISTED_FILE files[3];
    for (int i = 0; i < 3; ++i) {
        F_HANDLE h;
        ASSERT_EQ(sm_CreateFileUnlisted(names[i], NOT_IF_EXIST, &h), SM_OK);
        // The sizes are 9000, 18000 and 27000 bytes, so the files take two, three and four
        // clusters, and a chain that is not freed shows in the total.
        const std::vector<uint8_t> bytes = pattern(9000 * (i + 1), 20 + i);
        ASSERT_EQ(YxFileWrite(h, bytes.data(), bytes.size()), SM_OK);
        ASSERT_EQ(sm_CloseUnlisted(h, &files[i]), SM_OK);
    }
    EXPECT_TRUE(list_dir("yx:\\").empty());
    ASSERT_EQ(put_file("yx:\\b.bin", pattern(10, 4)), SM_OK);
    // Starts at a value the call cannot give for three files, so the 1 below must have been
    // written by it.
    udword listed = 9;
    EXPECT_EQ(sm_ListFiles(0, files, 3, &listed), ERR_FILE_EXIST);
    EXPECT_EQ(listed, 1u);
    // B.BIN comes first because put_file entered it before the listing ran. C.BIN is absent
    // although its own name was free.
    EXPECT_EQ(list_dir("yx:\\"), (std::vector<std::string>{"B.BIN", "A.BIN"}));
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\a.bin", back), SM_OK);
    EXPECT_EQ(back, pattern(9000, 20));
    ASSERT_EQ(sm_FATInit(0), SM_OK);
    sVOL_INFO end;
    ASSERT_EQ(smGetVolInfo("yx:", &end), SM_OK);
    // Two clusters for the 9000 bytes of a and one for the 10 bytes of the listed b. The seven of
    // the refused b and of c are free again.
    EXPECT_EQ(end.used_size, start.used_size + (2 + 1) * 16 * 512u);  // a, and the other b
}

TEST_F(FatFileTest, CachedBytesReadBackBeforeAnyFlush) {
    F_HANDLE h;
    ASSERT_EQ(YxFileCreate("yx:\\c.bin", NOT_IF_EXIST, &h), SM_OK);
    std::vector<uint8_t> bytes = pattern(100, 1);
    ASSERT_EQ(YxFileWrite(h, bytes.data(), 100), SM_OK);
    udword old;
    // The seek hands back the position it left, 100 after the write, and not the new one.
    ASSERT_EQ(YxFileSeek(h, FROM_BEGIN, 0, &old), SM_OK);
    EXPECT_EQ(old, 100u);
    std::vector<uint8_t> back(200);
    udword n = 0;
    // Asking for 200 bytes gives the 100 there are together with ERR_EOF, so a caller must look at
    // the count even when the result is not SM_OK.
    EXPECT_EQ(YxFileRead(h, back.data(), 200, &n), ERR_EOF);
    ASSERT_EQ(n, 100u);
    back.resize(100);
    EXPECT_EQ(back, bytes);
    ASSERT_EQ(YxFileClose(h), SM_OK);
}

TEST_F(FatFileTest, OverwriteAfterSeekFlushesFirst) {
    F_HANDLE h;
    ASSERT_EQ(YxFileCreate("yx:\\ab.txt", NOT_IF_EXIST, &h), SM_OK);
    std::vector<uint8_t> a(100, 'A'), b(10, 'B');
    ASSERT_EQ(YxFileWrite(h, a.data(), 100), SM_OK);
    // The first 100 bytes may still be in the cache here. They must not be lost or misplaced when
    // the next write starts at 30, and the old position may be left out with nullptr.
    ASSERT_EQ(YxFileSeek(h, FROM_BEGIN, 30, nullptr), SM_OK);
    ASSERT_EQ(YxFileWrite(h, b.data(), 10), SM_OK);
    ASSERT_EQ(YxFileClose(h), SM_OK);
    std::vector<uint8_t> expect(100, 'A');
    // The ten B bytes cover offsets 30 to 39. The size stays 100, as an overwrite inside the file
    // does not cut it.
    std::fill(expect.begin() + 30, expect.begin() + 40, 'B');
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\ab.txt", back), SM_OK);
    EXPECT_EQ(back, expect);
}

TEST_F(FatFileTest, SeekIsClampedToTheFile) {
    ASSERT_EQ(put_file("yx:\\s.bin", pattern(100, 2)), SM_OK);
    F_HANDLE h;
    ASSERT_EQ(YxFileOpen("yx:\\s.bin", OPEN_R, &h), SM_OK);
    // The cases run in order on one handle, and FROM_CURRENT builds on the case before: FROM_END
    // -40 gives 60, then -10 gives 50, then -500 stops at 0. Reordering them changes the expected
    // positions.
    struct Case {
        udword mode;
        dword offset;
        udword pos;
    } cases[] = {
        {FROM_BEGIN, 5000, 100}, {FROM_CURRENT, 5000, 100}, {FROM_END, 5000, 100}, {FROM_BEGIN, -5, 0},
        {FROM_END, -40, 60},     {FROM_CURRENT, -10, 50},   {FROM_CURRENT, -500, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(YxFileSeek(h, c.mode, c.offset, nullptr), SM_OK);
        udword pos;
        // A move by 0 from the current position changes nothing and returns where the handle
        // stands.
        ASSERT_EQ(YxFileSeek(h, FROM_CURRENT, 0, &pos), SM_OK);
        EXPECT_EQ(pos, c.pos) << c.mode << " " << c.offset;
    }
    EXPECT_EQ(YxFileSeek(h, 3, 0, nullptr), ERR_INVALID_PARAM);
    ASSERT_EQ(YxFileClose(h), SM_OK);
}

TEST_F(FatFileTest, InstancesKeepTheirOwnCache) {
    ASSERT_EQ(put_file("yx:\\i.bin", pattern(50, 3)), SM_OK);
    F_HANDLE h0, h1;
    ASSERT_EQ(YxFileOpen("yx:\\i.bin", OPEN_R | OPEN_W, &h0), SM_OK);
    ASSERT_EQ(YxFileOpen("yx:\\i.bin", OPEN_R, &h1), SM_OK);
    // Bits 16 to 23 of a handle hold the instance number, counted from 0 among the handles open on
    // the same file.
    EXPECT_EQ((h0 >> 16) & 0xFF, 0);
    EXPECT_EQ((h1 >> 16) & 0xFF, 1);
    std::vector<uint8_t> more(20, 'x');
    ASSERT_EQ(YxFileSeek(h0, FROM_END, 0, nullptr), SM_OK);
    ASSERT_EQ(YxFileWrite(h0, more.data(), 20), SM_OK);
    // The reader opened the file at 50 bytes and closes while the writer's 20 new bytes are
    // pending. Its close must not cut the file back or drop the other instance's cache, so 70
    // bytes are expected at the end.
    ASSERT_EQ(YxFileClose(h1), SM_OK);
    EXPECT_EQ(YxFileClose(h1), ERR_FILE_NOT_OPENED);
    ASSERT_EQ(YxFileClose(h0), SM_OK);
    std::vector<uint8_t> back, expect = pattern(50, 3);
    expect.insert(expect.end(), more.begin(), more.end());
    ASSERT_EQ(get_file("yx:\\i.bin", back), SM_OK);
    EXPECT_EQ(back, expect);
}

TEST_F(FatFileTest, OpenLimits) {
    ASSERT_EQ(put_file("yx:\\f.bin", pattern(10, 1)), SM_OK);
    std::vector<F_HANDLE> hs(10);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(YxFileOpen("yx:\\f.bin", OPEN_R, &hs[i]), SM_OK);
    F_HANDLE h;
    // Ten handles on one file are the limit, and the eleventh is refused with ERR_FILE_OPENED.
    EXPECT_EQ(YxFileOpen("yx:\\f.bin", OPEN_R, &h), ERR_FILE_OPENED);
    ASSERT_EQ(put_file("yx:\\g.bin", pattern(10, 2)), SM_OK);
    ASSERT_EQ(YxFileOpen("yx:\\g.bin", OPEN_R, &h), SM_OK);  // the eleventh record
    F_HANDLE h2;
    // Only one handle is open on g.bin, so here it is the total of eleven that is used up. That
    // gives a different error, and creating a file meets the same limit.
    EXPECT_EQ(YxFileOpen("yx:\\g.bin", OPEN_R, &h2), ERR_SYSTEM_PARAMETER);
    EXPECT_EQ(YxFileCreate("yx:\\n.bin", NOT_IF_EXIST, &h2), ERR_SYSTEM_PARAMETER);
    for (F_HANDLE x : hs) ASSERT_EQ(YxFileClose(x), SM_OK);
    ASSERT_EQ(YxFileClose(h), SM_OK);
    EXPECT_EQ(YxFileRead(0x01000002, &h, 1, nullptr), ERR_INVALID_PARAM);
}

TEST_F(FatFileTest, ModesAndExistingNames) {
    ASSERT_EQ(put_file("yx:\\m.bin", pattern(30, 4)), SM_OK);
    F_HANDLE h;
    EXPECT_EQ(YxFileCreate("yx:\\m.bin", NOT_IF_EXIST, &h), ERR_FILE_EXIST);
    ASSERT_EQ(YxFileOpen("yx:\\m.bin", OPEN_W, &h), SM_OK);
    uint8_t b[30];
    udword n = 0;
    // Exactly the 30 bytes of the file are asked for, so the result is SM_OK: ERR_EOF comes only
    // when fewer bytes are delivered than wanted.
    EXPECT_EQ(YxFileRead(h, b, 30, &n), SM_OK);  // reads though opened for writing
    EXPECT_EQ(n, 30u);
    ASSERT_EQ(YxFileClose(h), SM_OK);
    ASSERT_EQ(YxFileOpen("yx:\\m.bin", OPEN_R, &h), SM_OK);
    EXPECT_EQ(YxFileWrite(h, b, 1), ERR_NOT_PERMITTED);
    ASSERT_EQ(YxFileClose(h), SM_OK);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\m.bin", back), SM_OK);
    EXPECT_EQ(back, pattern(30, 4));
    EXPECT_EQ(YxFileOpen("yx:\\none.bin", OPEN_R, &h), ERR_NOT_FOUND);
}

TEST_F(FatFileTest, ChainIsTrimmedToTheSizeAtClose) {
    format(DI_16M);
    // 16384 bytes fill one cluster of this format exactly, so the close must not leave a second
    // one behind. The next file is one byte longer and needs two.
    ASSERT_EQ(put_file("yx:\\one.bin", pattern(16384, 5), 512), SM_OK);
    YXFILEATTR a;
    ASSERT_EQ(YxFileAttr("yx:\\one.bin", &a), SM_OK);
    EXPECT_EQ(a.size, 16384u);
    EXPECT_EQ(chain_length(a.cluster), 1u);
    ASSERT_EQ(put_file("yx:\\two.bin", pattern(16385, 6), 700), SM_OK);
    ASSERT_EQ(YxFileAttr("yx:\\two.bin", &a), SM_OK);
    EXPECT_EQ(chain_length(a.cluster), 2u);
    udword sz;
    ASSERT_EQ(YxFileGetSize("yx:\\two.bin", &sz), SM_OK);
    EXPECT_EQ(sz, 16385u);
}

TEST_F(FatFileTest, PreallocationIsReleasedWhenUnused) {
    F_HANDLE h;
    ASSERT_EQ(YxFileCreate("yx:\\p.bin", NOT_IF_EXIST, &h), SM_OK);
    YXFILEATTR a;
    // Read while the file is still open and empty. Its first cluster stays the head of the chain,
    // so the same number serves to measure the chain before and after the close.
    ASSERT_EQ(YxFileAttr("yx:\\p.bin", &a), SM_OK);
    ASSERT_EQ(YxFileExtend(h, 5 * 8192), SM_OK);
    EXPECT_EQ(chain_length(a.cluster), 6u);  // five more behind the first
    std::vector<uint8_t> bytes = pattern(20000, 7);
    ASSERT_EQ(YxFileWrite(h, bytes.data(), (udword)bytes.size()), SM_OK);
    ASSERT_EQ(YxFileClose(h), SM_OK);
    // 20000 bytes need three clusters of 8192, so the close gives back the other three of the six.
    EXPECT_EQ(chain_length(a.cluster), 3u);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\p.bin", back), SM_OK);
    EXPECT_EQ(back, bytes);
    ASSERT_EQ(YxFileOpen("yx:\\p.bin", OPEN_W, &h), SM_OK);
    // 100 MiB is more than the card has, and the extension is refused with an error of its own.
    // The handle remains valid and closes normally.
    EXPECT_EQ(YxFileExtend(h, 100u * 1024 * 1024), ERR_NO_EMPTY_BLOCK);
    ASSERT_EQ(YxFileClose(h), SM_OK);
}

// A full card ends a write with ERR_NO_EMPTY_CLUSTER; what reached the card
// stays readable and the close records it.
TEST_F(FatFileTest, RunningOutOfClusters) {
    format(DI_1M);
    F_HANDLE h;
    ASSERT_EQ(YxFileCreate("yx:\\fill.bin", NOT_IF_EXIST, &h), SM_OK);
    std::vector<uint8_t> chunk = pattern(4096, 8), all;
    ERR_CODE err = SM_OK;
    while (err == SM_OK) {
        err = YxFileWrite(h, chunk.data(), (udword)chunk.size());
        // Only chunks whose write succeeded enter the expected bytes. The exact comparison below
        // therefore also shows that the refused chunk added nothing to the file.
        if (err == SM_OK) all.insert(all.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(err, ERR_NO_EMPTY_CLUSTER);
    ASSERT_EQ(YxFileClose(h), SM_OK);
    ASSERT_EQ(sm_FATInit(0), SM_OK);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\fill.bin", back), SM_OK);
    EXPECT_EQ(back, all);
    ASSERT_EQ(YxFileRemove("yx:\\fill.bin"), SM_OK);
    // 50000 bytes take 13 clusters of 4 KiB, which are there only if the removal freed the chain
    // of fill.bin.
    EXPECT_EQ(put_file("yx:\\next.bin", pattern(50000, 9)), SM_OK);
}

// A close whose cache cannot reach the card reports it, and the entry
// records only the bytes that did.
TEST_F(FatFileTest, CloseReportsAFailedFlush) {
    format(DI_1M);  // 4 KiB clusters
    // 8192 bytes fill two clusters to the last byte, so anything appended needs a new cluster, and
    // fill.bin takes all that are left.
    ASSERT_EQ(put_file("yx:\\a.bin", pattern(8192, 1)), SM_OK);
    F_HANDLE h;
    ASSERT_EQ(YxFileCreate("yx:\\fill.bin", NOT_IF_EXIST, &h), SM_OK);
    std::vector<uint8_t> chunk = pattern(4096, 2);
    while (YxFileWrite(h, chunk.data(), 4096) == SM_OK) {
    }
    ASSERT_EQ(YxFileClose(h), SM_OK);
    ASSERT_EQ(YxFileOpen("yx:\\a.bin", OPEN_R | OPEN_W, &h), SM_OK);
    ASSERT_EQ(YxFileSeek(h, FROM_END, 0, nullptr), SM_OK);
    std::vector<uint8_t> more(100, 'm');
    // The write reports success because 100 bytes fit in the cache and no cluster is asked for
    // yet. The shortage is met only when the close flushes them.
    ASSERT_EQ(YxFileWrite(h, more.data(), 100), SM_OK);  // cached
    EXPECT_EQ(YxFileClose(h), ERR_NO_EMPTY_CLUSTER);
    // The failed close has released the handle all the same, so it cannot be tried again.
    EXPECT_EQ(YxFileClose(h), ERR_FILE_NOT_OPENED);
    ASSERT_EQ(sm_FATInit(0), SM_OK);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\a.bin", back), SM_OK);
    EXPECT_EQ(back, pattern(8192, 1));
}

// Writes, seeks and reads of every size against a model of the bytes; the
// card's copy is compared after each close and remount.
TEST_F(FatFileTest, RandomizedAgainstAModel) {
    // The fixed seed repeats the same steps at each run, so the step number printed on a failure
    // is enough to find it again.
    std::mt19937 rng(1234);
    std::vector<uint8_t> model;
    F_HANDLE h;
    ASSERT_EQ(YxFileCreate("yx:\\r.bin", NOT_IF_EXIST, &h), SM_OK);
    size_t pos = 0;
    for (int step = 0; step < 600; ++step) {
        // Of ten values, five write, two seek, two read and one closes, remounts and compares.
        int what = rng() % 10;
        if (what < 5) {
            // One write in four may reach 19999 bytes and so span several clusters. The others
            // stay below 700, around the size of a sector, where the cache is filled, crossed or
            // left partly full. A length of 0 can occur and must succeed.
            size_t n = (rng() % 4) == 0 ? rng() % 20000 : rng() % 700;
            std::vector<uint8_t> bytes = pattern(n, step);
            ASSERT_EQ(YxFileWrite(h, bytes.data(), (udword)n), SM_OK) << step;
            // The model grows only by what goes past its end. A write that starts earlier
            // overwrites the bytes there first.
            if (pos + n > model.size()) model.resize(pos + n);
            std::copy(bytes.begin(), bytes.end(), model.begin() + pos);
            pos += n;
        } else if (what < 7) {
            // The target may lie up to 99 bytes past the end, to exercise the clamp that the next
            // lines apply to the model too. The added 100 also keeps the divisor above 0 while the
            // model is empty.
            dword to = (dword)(rng() % (model.size() + 100));
            ASSERT_EQ(YxFileSeek(h, FROM_BEGIN, to, nullptr), SM_OK);
            pos = std::min<size_t>(to, model.size());
        } else if (what < 9) {
            size_t n = rng() % 9000;
            std::vector<uint8_t> got(n);
            udword count = 0;
            ERR_CODE err = YxFileRead(h, got.data(), (udword)n, &count);
            // pos never exceeds the model's size, since seeks are clamped and reads advance by the
            // bytes delivered, so the subtraction cannot wrap. With n at 0 the expected result is
            // SM_OK even at the end.
            size_t expect = std::min(n, model.size() - pos);
            ASSERT_EQ(count, expect) << step;
            ASSERT_EQ(err, expect < n ? ERR_EOF : SM_OK) << step;
            ASSERT_TRUE(std::equal(got.begin(), got.begin() + count, model.begin() + pos)) << step;
            pos += count;
        } else {
            ASSERT_EQ(YxFileClose(h), SM_OK) << step;
            ASSERT_EQ(sm_FATInit(0), SM_OK);
            std::vector<uint8_t> back;
            ASSERT_EQ(get_file("yx:\\r.bin", back), SM_OK);
            ASSERT_EQ(back, model) << step;
            ASSERT_EQ(YxFileOpen("yx:\\r.bin", OPEN_R | OPEN_W, &h), SM_OK);
            // A newly opened handle starts at the beginning, so the model's position has to go
            // back with it.
            pos = 0;
        }
    }
    ASSERT_EQ(YxFileClose(h), SM_OK);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\r.bin", back), SM_OK);
    EXPECT_EQ(back, model);
}

}  // namespace
