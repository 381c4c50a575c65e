// Power loss and bad blocks: a workload of file and directory operations
// runs with the power cut after the n-th flash operation, for every n, or
// with the n-th program or erase failing. Every file closed before the cut
// must read back byte for byte after a remount.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include "card_fixture.h"
#include "yxsmc.h"

using namespace fattest;

namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;

struct Step {
    const char* what;
    std::function<ERR_CODE()> run;
    std::function<void(Files&)> apply;  // effect on the closed files
    std::vector<std::string> touches;   // files whose state the step changes
    bool writes_new = false;            // a cut file being written may hold anything
    bool copies = false;                // cut between its two entries, both may name the file
};

ERR_CODE move_file(Files& f, const std::string& from, const std::string& to) {
    f[to] = f[from];
    f.erase(from);
    return SM_OK;
}

std::string small_name(int i) { return cat({"yx:\\r", std::to_string(i)}); }

std::vector<Step> workload() {
    static const std::vector<uint8_t> a = pattern(20000, 1), b = pattern(9000, 2), c = pattern(5000, 3),
                                      e = pattern(3000, 4), a2 = pattern(12000, 5);
    return {
        // Five small files first, so later root entries lie past the first
        // half of the root's first sector.
        {"fill root",
         [] {
             ERR_CODE e = SM_OK;
             for (int i = 0; i < 5 && e == SM_OK; ++i) e = put_file(small_name(i), pattern(10, 50 + i));
             return e;
         },
         [](Files& f) {
             for (int i = 0; i < 5; ++i) f[small_name(i)] = pattern(10, 50 + i);
         },
         {small_name(0), small_name(1), small_name(2), small_name(3), small_name(4)}, true},
        {"put a", [] { return put_file("yx:\\a.bin", a, 3000); }, [](Files& f) { f["yx:\\a.bin"] = a; },
         {"yx:\\a.bin"}, true},
        {"mkdir d", [] { return YxDirCreate("yx:\\d", 0); }, [](Files&) {}, {}},
        {"put d\\b", [] { return put_file("yx:\\d\\b.bin", b, 700); }, [](Files& f) { f["yx:\\d\\b.bin"] = b; },
         {"yx:\\d\\b.bin"}, true},
        {"rename a", [] { return YxFileRename("yx:\\a.bin", "yx:\\a2.bin"); },
         [](Files& f) { move_file(f, "yx:\\a.bin", "yx:\\a2.bin"); }, {"yx:\\a.bin", "yx:\\a2.bin"}},
        {"put c", [] { return put_file("yx:\\c.bin", c); }, [](Files& f) { f["yx:\\c.bin"] = c; }, {"yx:\\c.bin"},
         true},
        {"rm c", [] { return YxFileRemove("yx:\\c.bin"); }, [](Files& f) { f.erase("yx:\\c.bin"); }, {"yx:\\c.bin"}},
        {"mkdir d\\e", [] { return YxDirCreate("yx:\\d\\e", 0); }, [](Files&) {}, {}},
        {"put d\\e\\f", [] { return put_file("yx:\\d\\e\\f.bin", e); }, [](Files& f) { f["yx:\\d\\e\\f.bin"] = e; },
         {"yx:\\d\\e\\f.bin"}, true},
        {"rmdir d\\e", [] { return YxDirRemove("yx:\\d\\e", ALWAYS_DELETE); },
         [](Files& f) { f.erase("yx:\\d\\e\\f.bin"); }, {"yx:\\d\\e\\f.bin"}},
        {"move d\\b", [] { return YxFileMove("yx:\\d\\b.bin", "yx:\\b.bin"); },
         [](Files& f) { move_file(f, "yx:\\d\\b.bin", "yx:\\b.bin"); }, {"yx:\\d\\b.bin", "yx:\\b.bin"}, false, true},
        {"rmdir d", [] { return YxDirRemove("yx:\\d", NOT_IF_NOT_EMPTY); }, [](Files&) {}, {}},
        {"replace a2", [] { return put_file("yx:\\a2.bin", a2, 4096); }, [](Files& f) { f["yx:\\a2.bin"] = a2; },
         {"yx:\\a2.bin"}, true},
    };
}

std::optional<std::vector<uint8_t>> card_state(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (get_file(path, bytes) != SM_OK) return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> model_state(const Files& f, const std::string& path) {
    auto it = f.find(path);
    if (it == f.end()) return std::nullopt;
    return it->second;
}

// Checks the card against the files closed before the cut; the step that
// was cut may have taken effect or not, as a whole.
::testing::AssertionResult check_files(const Files& before, const Step* cut) {
    Files after = before;
    if (cut) cut->apply(after);
    std::vector<std::string> paths;
    for (const auto& kv : before) paths.push_back(kv.first);
    for (const auto& kv : after) paths.push_back(kv.first);
    for (const std::string& p : paths) {
        bool touched = cut && std::find(cut->touches.begin(), cut->touches.end(), p) != cut->touches.end();
        if (touched) continue;
        if (card_state(p) != model_state(before, p)) return ::testing::AssertionFailure() << p << " differs";
    }
    if (cut && !cut->writes_new) {
        bool as_before = true, as_after = true;
        for (const std::string& p : cut->touches) {
            auto now = card_state(p);
            as_before = as_before && now == model_state(before, p);
            as_after = as_after && now == model_state(after, p);
        }
        // A move cut between writing the new entry and deleting the old one
        // leaves the file under both names, never under none.
        bool both = cut->copies;
        for (const std::string& p : cut->touches) {
            auto now = card_state(p);
            auto moved = model_state(before, cut->touches[0]);
            both = both && now == moved;
        }
        if (!as_before && !as_after && !both)
            return ::testing::AssertionFailure() << "'" << cut->what << "' half done";
    }
    return ::testing::AssertionSuccess();
}

class FatReliability : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        img_ = make_blank_image(GetParam(), cat({"rel", kModels[GetParam()].name}));
        boot_with_card(img_, true);
        formatted_ = read_host_file(img_);
    }
    void TearDown() override { std::remove(img_.c_str()); }
    void fresh_card() {
        write_host_file(img_, formatted_);
        boot_with_card(img_, false);
    }
    // Mounts afresh; a volume that does not mount is repaired and mounted
    // again.
    ::testing::AssertionResult remount() {
        boot_with_card(img_, false);
        udword n;
        if (YxDirEnumNum("yx:\\", &n) == SM_OK) return ::testing::AssertionSuccess();
        ERR_CODE err = YxRcoverFAT();
        if (err == SM_OK && YxDirEnumNum("yx:\\", &n) == SM_OK) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the volume does not mount: " << err;
    }
    std::string img_;
    std::vector<uint8_t> formatted_;
};

TEST_P(FatReliability, PowerCutAfterEveryFlashOperation) {
    const std::vector<Step> steps = workload();
    fresh_card();
    yxsmc_fault_reset();
    for (const Step& s : steps) ASSERT_EQ(s.run(), SM_OK) << s.what;
    const unsigned long ops = yxsmc_op_count();
    ASSERT_GT(ops, 100u);

    unsigned long survived = 0;
    for (unsigned long n = 1; n <= ops; ++n) {
        SCOPED_TRACE("cut after operation " + std::to_string(n));
        fresh_card();
        yxsmc_fault_power_cut(n, (int)(n & 1));
        Files closed;
        const Step* cut = nullptr;
        for (const Step& s : steps) {
            s.run();
            if (yxsmc_power_lost()) {
                cut = &s;
                break;
            }
            s.apply(closed);
        }
        ASSERT_TRUE(remount());
        ::testing::AssertionResult ok = check_files(closed, cut);
        // The repair pass must leave every closed file as it is, and the
        // card must take new files afterwards.
        if (ok) {
            ERR_CODE err = YxRcoverFAT();
            if (err != SM_OK) ok = ::testing::AssertionFailure() << "repair: " << err;
        }
        if (ok) ok = check_files(closed, cut);
        if (ok && YxFATUpdate("yx:") != SM_OK) ok = ::testing::AssertionFailure() << "FAT update after repair";
        std::vector<uint8_t> fresh = pattern(7000, (unsigned)n), back;
        if (ok) {
            ERR_CODE put = put_file("yx:\\new.bin", fresh), get = get_file("yx:\\new.bin", back);
            if (put != SM_OK || get != SM_OK || back != fresh)
                ok = ::testing::AssertionFailure() << "a new file after the repair: " << put << " " << get << " size "
                                                   << back.size() << " first diff "
                                                   << (std::mismatch(back.begin(), back.end(), fresh.begin()).first - back.begin());
        }
        if (ok) ok = check_files(closed, cut);
        EXPECT_TRUE(ok) << (cut ? cut->what : "no step cut");
        if (ok) ++survived;
    }
    std::printf("power-loss sweep on %s: %lu cut points tried, %lu survived\n", kModels[GetParam()].name, ops, survived);
    EXPECT_EQ(survived, ops);
}

TEST_P(FatReliability, ProgramAndEraseFailuresKeepEveryFile) {
    const std::vector<Step> steps = workload();
    fresh_card();
    yxsmc_fault_reset();
    for (const Step& s : steps) ASSERT_EQ(s.run(), SM_OK) << s.what;
    const unsigned long ops = yxsmc_op_count();
    for (unsigned long n = 1; n <= ops; n += 3) {
        SCOPED_TRACE("failing operation " + std::to_string(n));
        fresh_card();
        yxsmc_fault_fail_op(n);
        Files closed;
        for (const Step& s : steps) {
            ASSERT_EQ(s.run(), SM_OK) << s.what;
            s.apply(closed);
        }
        ASSERT_TRUE(remount());
        ASSERT_TRUE(check_files(closed, nullptr));
    }
}

// A worn-out block fails every program and erase: the files written over
// it still read back.
TEST_P(FatReliability, WornOutBlocks) {
    for (unsigned long block : {3ul, 40ul, 200ul}) {
        fresh_card();
        yxsmc_fault_fail_block(block);
        yxsmc_fault_fail_block(block + 1);
        Files closed;
        for (const Step& s : workload()) {
            ASSERT_EQ(s.run(), SM_OK) << s.what;
            s.apply(closed);
        }
        ASSERT_TRUE(remount());
        ASSERT_TRUE(check_files(closed, nullptr));
    }
}

// 256-byte pages and 4 KiB clusters; 512-byte pages and 8 KiB clusters.
INSTANTIATE_TEST_SUITE_P(Cards, FatReliability, ::testing::Values(DI_1M, DI_4M),
                         [](const auto& info) { return std::string(kModels[info.param].name); });

}  // namespace
