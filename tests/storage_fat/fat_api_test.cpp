// The application file API: card and initialisation checks, relative
// paths and their bounds, the file-I/O lock, and FAT repair.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include "card_fixture.h"
#include "host_card_fw.h"
#include "runner.h"
#include "test_machine.h"
#include "yxmem.h"
#include "yxos/yxos_internal.h"
#include "yxstdio/mediafat/mediafat_internal.h"

using namespace fattest;

namespace {

// Exercises the file API in two ways. Tests on this fixture call it directly from the host, with a
// 4 MB blank image booted for each test and deleted afterwards. The FatApiMachine tests instead
// boot a main function on the emulated machine, insert and mount the card, and run ticks until
// that main returns. Such a main cannot assert, so it leaves its results in a static struct that
// the test reads after the run. The repair tests at the end edit the in-memory FAT by hand, write
// it to the card and then check what the repair made of it.
class FatApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The image takes the running test's name, so each test of this fixture works on a file of
        // its own.
        img_ = make_blank_image(DI_4M, ::testing::UnitTest::GetInstance()->current_test_info()->name());
        boot_with_card(img_, true);
    }
    void TearDown() override { std::remove(img_.c_str()); }
    std::string img_;
};

TEST_F(FatApiTest, RelativePaths) {
    ASSERT_EQ(YxDirCreate("yx:\\game", 0), SM_OK);
    ASSERT_EQ(YxRelativePathSet("yx:\\game"), SM_OK);
    char r[MAX_PATH_NAME_LEN];
    YxRelativePathGet(r);
    EXPECT_STREQ(r, "yx:\\game\\");
    ASSERT_EQ(put_file("data.bin", pattern(10, 1)), SM_OK);
    // ".." drops the last directory of the relative path, so this lands in yx:\x.txt. The leading
    // backslash in the next name does not mean the root: that file goes into yx:\game, as the
    // listing shows.
    ASSERT_EQ(put_file("..\\x.txt", pattern(20, 2)), SM_OK);
    ASSERT_EQ(put_file("\\y.txt", pattern(30, 3)), SM_OK);
    EXPECT_EQ(list_dir("yx:\\game"), (std::vector<std::string>{".", "..", "DATA.BIN", "Y.TXT"}));
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\x.txt", back), SM_OK);
    EXPECT_EQ(back, pattern(20, 2));
    F_HANDLE h;
    // The relative path is one directory deep, so the second ".." would climb above the drive. The
    // path is refused before any lookup, although x.txt does exist in the root.
    EXPECT_EQ(YxFileOpen("..\\..\\x.txt", OPEN_R, &h), ERR_INVALID_R_PATH);
    ASSERT_EQ(get_file("yx:\\game\\data.bin", back), SM_OK);  // absolute paths stay as they are
    EXPECT_EQ(back, pattern(10, 1));
    // Move and rename take no relative names.
    EXPECT_EQ(YxFileRename("data.bin", "d.bin"), ERR_INVALID_PARAM);
    EXPECT_EQ(YxFileMove("data.bin", "yx:\\d.bin"), ERR_INVALID_PARAM);
    // The format empties the relative path.
    udword bad;
    ASSERT_EQ(YxFormat("yx:", FORMAT_NORMAL, &bad), SM_OK);
    YxRelativePathGet(r);
    EXPECT_STREQ(r, "");
    EXPECT_EQ(YxFileOpen("data.bin", OPEN_R, &h), ERR_INVALID_PARAM);  // no drive
}

TEST_F(FatApiTest, RelativePathSettings) {
    struct Case {
        std::string path;
        ERR_CODE err;
    } cases[] = {
        {"ab", ERR_NOT_FOUND},
        {"yx\\a", ERR_NOT_FOUND},
        {"yx:", SM_OK},
        {"yx:\\" + std::string(240, 'a'), SM_OK},  // 244 bytes
        {"yx:\\" + std::string(241, 'a'), ERR_OUT_OF_MEMORY},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(YxRelativePathSet(c.path.c_str()), c.err) << c.path.size();
    }
}

// A long relative path plus a name never runs past the completed path.
TEST_F(FatApiTest, CompletedPathsAreBounded) {
    // The loop ends at 3 + 26 * 9 = 237 bytes, as 228 is still below 235. With the closing
    // backslash that is 238, so a 12-byte name completes to 250 and is accepted, while a 20-byte
    // name completes to 258 and is refused.
    std::string r = "yx:";
    while (r.size() < 235) r += "\\abcdefgh";
    ASSERT_EQ(YxRelativePathSet(r.c_str()), SM_OK);  // 238 bytes and a '\'
    F_HANDLE h;
    struct Case {
        std::string name;
        ERR_CODE err;
    } cases[] = {
        {"abcdefgh.txt", ERR_NOT_FOUND},  // fits: the directories do not exist
        {std::string(20, 'x'), ERR_INVALID_R_PATH},
        {"\\" + std::string(20, 'x'), ERR_INVALID_R_PATH},
        {"..\\" + std::string(40, 'x'), ERR_INVALID_R_PATH},
        {"..\\abc.txt", ERR_NOT_FOUND},
        {"yx:\\" + std::string(300, 'x'), ERR_INVALID_R_PATH},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(YxFileOpen(c.name.c_str(), OPEN_R, &h), c.err) << c.name.size();
        // Creating gives the same codes as opening: the length is checked first, and a name that
        // fits still has no parent directory to go into.
        EXPECT_EQ(YxDirCreate(c.name.c_str(), 0), c.err) << c.name.size();
    }
}

// Pulling the card drops the mount, and pushing it back does not restore it. Until YxFatInit runs
// again, calls report ERR_NOT_INITIALIZED, where an empty slot gave ERR_CARD_NOT_DETECTED.
TEST_F(FatApiTest, PulledCardNeedsANewInit) {
    ASSERT_EQ(put_file("yx:\\a.txt", pattern(10, 1)), SM_OK);
    EXPECT_EQ(YxFatInitialized(), SM_OK);
    EXPECT_EQ(YxSMCDetected(), SM_OK);
    yxhost_card_pull();
    EXPECT_EQ(YxSMCDetected(), ERR_CARD_NOT_DETECTED);
    F_HANDLE h;
    EXPECT_EQ(YxFileOpen("yx:\\a.txt", OPEN_R, &h), ERR_CARD_NOT_DETECTED);
    EXPECT_EQ(YxFatInitialized(), ERR_NOT_INITIALIZED);
    ASSERT_EQ(yxhost_card_push(), 0);
    EXPECT_EQ(YxFileOpen("yx:\\a.txt", OPEN_R, &h), ERR_NOT_INITIALIZED);
    udword t, u, f;
    EXPECT_EQ(YxVolumeInfo("yx:", &t, &u, &f), ERR_NOT_INITIALIZED);
    ASSERT_EQ(YxFatInit(), SM_OK);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\a.txt", back), SM_OK);
    EXPECT_EQ(back, pattern(10, 1));
    yxhost_card_pull();
    EXPECT_EQ(YxFatInit(), ERR_CARD_NOT_DETECTED);
    yxhost_card_push();
}

TEST_F(FatApiTest, VolumeInformation) {
    udword t, u, f;
    ASSERT_EQ(YxVolumeInfo("yx:", &t, &u, &f), SM_OK);
    EXPECT_EQ(u, 0u);
    // The total counts three clusters that the allocator never hands out.
    sVOL_INFO v;
    ASSERT_EQ(smGetVolInfo("yx:", &v), SM_OK);
    EXPECT_EQ(t - f, 3u * v.sector_per_cluster * 512);
    EXPECT_EQ(YxVolumeInfo("zz:", &t, &u, &f), ERR_INVALID_PARAM);
    // The variables still hold the sizes from the good call above, so a zero sum shows that the
    // failing call cleared them.
    EXPECT_EQ(t + u + f, 0u);
}

// File calls made by YxMain on the running machine take the file-I/O lock
// and give it back on every path.
struct LockRun {
    ERR_CODE results[4];
    // Starts as true so that a main that stops before its last line fails the test.
    bool held_after = true;
};
LockRun s_run;

// The four results cover a write, a path refused while it is completed, a lookup that fails and a
// read. The two failures matter most, as they leave the call early.
void lock_main(void*) {
    s_run.results[0] = put_file("yx:\\t.bin", pattern(3000, 1));
    F_HANDLE h;
    s_run.results[1] = YxFileOpen("..\\..\\x", OPEN_R, &h);
    s_run.results[2] = YxFileOpen("yx:\\none", OPEN_R, &h);
    std::vector<uint8_t> back;
    s_run.results[3] = get_file("yx:\\t.bin", back);
    // A read that succeeds with wrong bytes is turned into an error, since the test sees nothing
    // but the code.
    if (back != pattern(3000, 1)) s_run.results[3] = ERR_INTERNAL;
    // Read inside the running main, right after the last file call. A null entry means that no
    // thread holds the file-I/O lock.
    s_run.held_after = _yx_t_lock_thread[YXOS_RESID_FIO] != nullptr;
}

TEST(FatApiMachine, CallsFromYxMainReleaseTheLock) {
    std::string img = make_blank_image(DI_4M, "lockrun");
    boot_with_card(img, true);
    yxtest_boot(lock_main);
    ASSERT_EQ(yxhost_card_use(img.c_str()), 0);
    ASSERT_EQ(YxFatInit(), SM_OK);
    // The tick count is an upper limit: a lock that was not given back could leave main waiting,
    // and the run would then end for another reason.
    ASSERT_EQ(yxhost_run_ticks(2000), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(s_run.results[0], SM_OK);
    EXPECT_EQ(s_run.results[1], ERR_INVALID_R_PATH);
    EXPECT_EQ(s_run.results[2], ERR_NOT_FOUND);
    EXPECT_EQ(s_run.results[3], SM_OK);
    EXPECT_FALSE(s_run.held_after);
    std::remove(img.c_str());
}

// Card events of a key script reach a running application: the eject
// callback runs, the next call finds no card, and after the insert the
// application starts the file system again.
struct EventRun {
    int ejected = 0, inserted = 0;
    // Each start value differs from the one the tests expect, so a step that was not reached shows
    // up as a failure.
    ERR_CODE after_eject = SM_OK, after_insert = SM_OK, after_init = ERR_INTERNAL;
};
EventRun s_events;

// The callbacks just count. The file calls stay in events_main, which polls the counters between
// sleeps.
void on_card_out(udword) { ++s_events.ejected; }
void on_card_in(udword) { ++s_events.inserted; }

// The callbacks are registered before the file is written, so that they are in place when the
// eject comes at tick 100.
void events_main(void*) {
    smRegisterCallBack(0, CALLBACK_CARD_EJECT, on_card_out);
    smRegisterCallBack(0, CALLBACK_CARD_INSERT, on_card_in);
    if (put_file("yx:\\ev.bin", pattern(2000, 5)) != SM_OK) return;
    while (!s_events.ejected) YxThreadSleep(5);
    F_HANDLE h;
    s_events.after_eject = YxFileOpen("yx:\\ev.bin", OPEN_R, &h);
    while (!s_events.inserted) YxThreadSleep(5);
    // The card is back but not mounted, so this open is expected to fail. The YxFatInit below
    // makes the file readable again.
    s_events.after_insert = YxFileOpen("yx:\\ev.bin", OPEN_R, &h);
    std::vector<uint8_t> back;
    if (YxFatInit() == SM_OK && get_file("yx:\\ev.bin", back) == SM_OK && back == pattern(2000, 5))
        s_events.after_init = SM_OK;
}

// The 100 ticks between the events give events_main time to notice the eject and try its open
// while the slot is still empty.
void script(uint32_t tick, void*) {
    if (tick == 100) yxhost_card_event(0);  // "100 EJECT"
    if (tick == 200) yxhost_card_event(1);  // "200 INSERT"
}

TEST(FatApiMachine, EjectAndInsertEvents) {
    std::string img = make_blank_image(DI_4M, "events");
    boot_with_card(img, true);
    yxtest_boot(events_main);
    ASSERT_EQ(yxhost_card_use(img.c_str()), 0);
    ASSERT_EQ(YxFatInit(), SM_OK);
    yxhost_set_tick_hook(script, nullptr);
    EXPECT_EQ(yxhost_run_ticks(1000), YXHOST_RUN_MAIN_RETURNED);
    // The run above is checked with EXPECT, not ASSERT, so a failure there still reaches this line
    // and the hook does not stay set for later tests.
    yxhost_set_tick_hook(nullptr, nullptr);
    EXPECT_EQ(s_events.ejected, 1);
    EXPECT_EQ(s_events.inserted, 1);
    EXPECT_EQ(s_events.after_eject, ERR_CARD_NOT_DETECTED);
    EXPECT_EQ(s_events.after_insert, ERR_NOT_INITIALIZED);
    EXPECT_EQ(s_events.after_init, SM_OK);
    std::remove(img.c_str());
}

// The runner's --card flag and a key script's EJECT and INSERT lines.
void runner_main(void*) {
    // EjectAndInsertEvents fills the same struct. Counts left over from it would end both wait
    // loops at once, before any event of this run.
    s_events = EventRun();
    // The mount happens inside main because here the runner inserts the card, from its --card
    // argument, after the test has handed over control.
    if (YxFatInit() == SM_OK) events_main(nullptr);
}

TEST(FatApiMachine, RunnerCardFlagAndScriptedEvents) {
    std::string img = make_blank_image(DI_4M, "runner");
    boot_with_card(img, true);
    const std::string keys = img + ".keys";
    write_host_file(keys, std::vector<uint8_t>{'1', '0', '0', ' ', 'E', 'J', 'E', 'C', 'T', '\n',
                                               '2', '0', '0', ' ', 'I', 'N', 'S', 'E', 'R', 'T', '\n'});
    yxtest_boot(runner_main);
    std::vector<std::string> words = {"app", "--card", img, "--keys", keys, "--ticks", "1000"};
    std::vector<char*> argv;
    // The pointers refer to the strings in words, which must stay alive and unchanged until the
    // runner returns.
    for (std::string& w : words) argv.push_back(w.data());
    EXPECT_EQ(yxhost_runner_main((int)argv.size(), argv.data()), 0);
    EXPECT_EQ(s_events.ejected, 1);
    EXPECT_EQ(s_events.after_eject, ERR_CARD_NOT_DETECTED);
    EXPECT_EQ(s_events.after_insert, ERR_NOT_INITIALIZED);
    EXPECT_EQ(s_events.after_init, SM_OK);
    std::remove(keys.c_str());
    std::remove(img.c_str());
}

// ---- FAT repair --------------------------------------------------------------

udword first_free_run(udword n) {
    // Returns the start of the first n free clusters in a row, or 0 if there are none, which is
    // unambiguous because data clusters start at 2. With n = 4 and a count of 10, the last start
    // tried is 5, covering clusters 5 to 8.
    for (udword c = 2; c + n < s_fatTableIndexCount[0]; ++c) {
        bool free = true;
        for (udword k = 0; k < n && free; ++k) free = sm_GetFAT(0, c + k) == UNUSED_CLUSTER;
        if (free) return c;
    }
    return 0;
}

TEST_F(FatApiTest, RepairFreesBrokenAndLoopingChains) {
    ASSERT_EQ(put_file("yx:\\keep.bin", pattern(30000, 1)), SM_OK);
    // Taken after keep.bin is written, so the hand-made chains cannot touch its clusters.
    udword c = first_free_run(12);
    ASSERT_NE(c, 0u);
    // c+0 -> c+4 -> c+2 (free): broken. c+6 -> c+7 -> c+6: a loop.
    // c+9 -> c+10 (last): sound but unnamed, kept.
    sm_SetFAT(0, c + 0, c + 4);
    sm_SetFAT(0, c + 4, c + 2);
    sm_SetFAT(0, c + 6, c + 7);
    sm_SetFAT(0, c + 7, c + 6);
    sm_SetFAT(0, c + 9, c + 10);
    sm_SetFAT(0, c + 10, LAST_CLUSTER);
    // The repair mounts the card again, so the edited links have to be on the card before it
    // starts.
    ASSERT_EQ(sm_FATUpdate(0), SM_OK);
    EXPECT_EQ(YxRcoverFAT(), SM_OK);
    for (udword k : {0u, 2u, 4u, 6u, 7u}) {
        EXPECT_EQ(sm_GetFAT(0, c + k), (udword)UNUSED_CLUSTER) << k;
    }
    // The first link of the sound chain must survive, even though no directory entry names it.
    EXPECT_EQ(sm_GetFAT(0, c + 9), c + 10);
    ASSERT_EQ(YxFATUpdate("yx:"), SM_OK);
    // Loads the table from the card again, so the checks below see what was written and not what
    // was left in memory.
    ASSERT_EQ(sm_FATInit(0), SM_OK);
    EXPECT_EQ(sm_GetFAT(0, c + 0), (udword)UNUSED_CLUSTER);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\keep.bin", back), SM_OK);
    EXPECT_EQ(back, pattern(30000, 1));
}

// Without work memory the repair changes nothing and says so.
TEST_F(FatApiTest, RepairWithoutMemory) {
    udword c = first_free_run(4);
    sm_SetFAT(0, c, c + 1);
    // Makes c -> c+1 -> c+3, where c+3 is free: a broken chain that a working repair would clear.
    sm_SetFAT(0, c + 1, c + 3);
    ASSERT_EQ(sm_FATUpdate(0), SM_OK);
    std::vector<void*> held;
    // Takes the largest blocks first and halves the size whenever none is left, so the smaller
    // requests fill the remaining gaps down to 16 bytes.
    for (unsigned size = 1u << 20; size >= 16; size /= 2)
        while (void* p = yx_mem_func.malloc(size)) held.push_back(p);
    // The remount takes the FAT table's own room again; the work lists
    // find none.
    ERR_CODE err = YxRcoverFAT();
    // Given back before the checks, because the remount below needs heap for its tables.
    for (void* p : held) yx_mem_func.free(p);
    EXPECT_EQ(err, ERR_OUT_OF_MEMORY);
    ASSERT_EQ(sm_FATInit(0), SM_OK);
    EXPECT_EQ(sm_GetFAT(0, c), c + 1);
}

// Whatever the heap has left when a call mounts the card and opens a file,
// running out is ERR_OUT_OF_MEMORY; once the call succeeds the file reads
// back whole, and the memory comes back when the handle is closed.
TEST_F(FatApiTest, RunningOutOfHeapIsOutOfMemory) {
    ASSERT_EQ(put_file("yx:\\a.bin", pattern(3000, 4)), SM_OK);
    bool opened = false;
    for (unsigned room = 0; room <= 24576 && !opened; room += 128) {
        SCOPED_TRACE(room);
        ASSERT_EQ(YxFatInit(), SM_OK);  // forgets the mount: the next call builds the tables again
        // The reserve is taken before the rest of the heap is filled and released afterwards,
        // which leaves about room bytes free in one piece. The first round has no reserve and
        // leaves almost nothing.
        void* reserve = room ? yx_mem_func.malloc(room) : nullptr;
        std::vector<void*> held;
        for (unsigned size = 1u << 22; size >= 16; size /= 2)
            while (void* p = yx_mem_func.malloc(size)) held.push_back(p);
        if (reserve) yx_mem_func.free(reserve);
        F_HANDLE h = 0;
        ERR_CODE err = YxFileOpen("yx:\\a.bin", OPEN_R, &h);
        if (err == SM_OK) {
            opened = true;
            std::vector<uint8_t> back(3000);
            udword got = 0;
            EXPECT_EQ(YxFileRead(h, back.data(), 3000, &got), SM_OK);
            EXPECT_EQ(back, pattern(3000, 4));
            EXPECT_EQ(YxFileClose(h), SM_OK);
        } else {
            // A mount or open that fails halfway must still name the cause, not report a missing
            // file or a bad FAT.
            EXPECT_EQ(err, ERR_OUT_OF_MEMORY);
        }
        for (void* p : held) yx_mem_func.free(p);
    }
    EXPECT_TRUE(opened) << "24 KB of heap should hold the tables of a 4 MB card";
}

// Entries carry a valid date: on the deterministic clock the fixed
// 2000-01-01 00:00:00 (the same bytes on every run), on the wall clock the
// PC's local time.
struct DateRun {
    ERR_CODE made = ERR_INTERNAL;
    YXFILEATTR file{}, dir{};
};
DateRun s_dates;

void dates_main(void*) {
    // The test runs this main twice, so values from the first clock must not pass for results of
    // the second.
    s_dates = DateRun();
    // made keeps the first error: each later step runs only if the ones before it succeeded.
    s_dates.made = put_file("yx:\\dated.bin", pattern(10, 1));
    if (s_dates.made == SM_OK) s_dates.made = YxDirCreate("yx:\\dated", 0);
    if (s_dates.made == SM_OK) s_dates.made = YxFileAttr("yx:\\dated.bin", &s_dates.file);
    if (s_dates.made == SM_OK) s_dates.made = YxFileAttr("yx:\\dated", &s_dates.dir);
}

TEST(FatApiMachine, WrittenEntriesCarryAValidDate) {
    for (int realtime = 0; realtime <= 1; ++realtime) {
        SCOPED_TRACE(realtime ? "wall clock" : "deterministic clock");
        std::string img = make_blank_image(DI_4M, "dates");
        boot_with_card(img, true);
        yxhost_config cfg{};
        cfg.realtime = realtime;
        yxtest_boot(dates_main, nullptr, &cfg);
        ASSERT_EQ(yxhost_card_use(img.c_str()), 0);
        ASSERT_EQ(YxFatInit(), SM_OK);
        // The two readings enclose the run, so on the wall clock both stamps have to fall between
        // them.
        const time_t before = time(nullptr);
        ASSERT_EQ(yxhost_run_ticks(5000), YXHOST_RUN_MAIN_RETURNED);
        const time_t after = time(nullptr);
        ASSERT_EQ(s_dates.made, SM_OK);
        for (const YXFILEATTR* a : {&s_dates.file, &s_dates.dir}) {
            const sTIME& t = a->time;
            if (!realtime) {
                EXPECT_EQ(t.year, 2000);
                EXPECT_EQ(t.month, 1);
                EXPECT_EQ(t.day, 1);
                EXPECT_EQ(t.hour + t.min + t.sec, 0);
                continue;
            }
            struct tm lt {};
            // struct tm counts years from 1900 and months from 0, so June 2005 becomes 105 and 5.
            lt.tm_year = t.year - 1900;
            lt.tm_mon = t.month - 1;
            lt.tm_mday = t.day;
            lt.tm_hour = t.hour;
            lt.tm_min = t.min;
            lt.tm_sec = t.sec;
            // A negative value lets mktime work out whether daylight saving applies, as the stamp
            // holds local time without saying so.
            lt.tm_isdst = -1;
            const time_t stamped = mktime(&lt);
            // An entry written at second 11 is stamped 10, so a stamp may lie slightly before the
            // start. Rounding goes down, so the upper limit needs no slack.
            EXPECT_GE(stamped, before - 2) << "FAT keeps two-second steps";
            EXPECT_LE(stamped, after);
        }
        std::remove(img.c_str());
    }
}

}  // namespace
