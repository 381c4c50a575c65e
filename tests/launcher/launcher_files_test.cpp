// What the launcher makes of program files and packages: the load plan of
// a GXF's ELF and of an FXE the kit's scrambler wrote, and hostile files
// (sizes that lie, parts outside the program area, another machine, paths
// leaving the target) refused before anything is written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fxe/fxe_builder.h"
#include "package_plan.h"
#include "program_image.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace yxboot;

const ProgramArea kArea{0x8000, 0x07F00000};
const uint32_t kStaged = 0x07000000;

void put32(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}
void put16(Bytes& b, size_t at, uint16_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

struct Segment {
    uint32_t vaddr, filesz, memsz;
};

// An ELF32 executable with the given segments (each segment's bytes follow
// the program headers).
Bytes elf(const std::vector<Segment>& segs, uint32_t entry, uint16_t machine = 40) {
    Bytes b(52 + 32 * segs.size(), 0);
    memcpy(b.data(), "\x7f" "ELF\x01\x01\x01", 7);
    put16(b, 16, 2);
    put16(b, 18, machine);
    put32(b, 24, entry);
    put32(b, 28, 52);
    put16(b, 42, 32);
    put16(b, 44, (uint16_t)segs.size());
    for (size_t i = 0; i < segs.size(); ++i) {
        size_t ph = 52 + 32 * i;
        put32(b, ph, 1);
        put32(b, ph + 4, (uint32_t)b.size());
        put32(b, ph + 8, segs[i].vaddr);
        put32(b, ph + 16, segs[i].filesz);
        put32(b, ph + 20, segs[i].memsz);
        for (uint32_t k = 0; k < segs[i].filesz; ++k) b.push_back((uint8_t)(k * 7 + i));
    }
    return b;
}

// The GXF layout around an executable (no icon).
Bytes gxf(const Bytes& exe) {
    Bytes b(556, 0);
    memcpy(b.data(), "gxf ", 4);
    put32(b, 4, (uint32_t)(548 + exe.size()));
    put32(b, 8, 260);
    memcpy(b.data() + 12, "game", 4);
    put32(b, 268, 20);
    put32(b, 272, 32);
    put32(b, 276, 32);
    put32(b, 288, 260);
    put32(b, 548, (uint32_t)exe.size() + 8);
    put32(b, 552, (uint32_t)exe.size());
    b.resize(556 + exe.size());
    if (!exe.empty()) memcpy(b.data() + 556, exe.data(), exe.size());
    return b;
}

TEST(LauncherGxf, PlacesEachSegmentAndClearsTheRest) {
    Bytes file = gxf(elf({{0x10000, 100, 100}, {0x20000, 10, 4000}}, 0x10000));
    LoadPlan plan;
    ASSERT_EQ(plan_gxf(file.data(), file.size(), kStaged, kArea, &plan), nullptr);
    ASSERT_EQ(plan.copies, 2);
    EXPECT_EQ(plan.entry, 0x10000u);
    EXPECT_EQ(plan.copy[0].dst, 0x10000u);
    EXPECT_EQ(plan.copy[0].len, 100u);
    // The segment's bytes sit right behind the program headers of the ELF.
    EXPECT_EQ(plan.copy[0].src, kStaged + 556 + 52 + 64);
    LoadZero zero[kMaxCopies + 1];
    int n = plan_zero_fills(plan, kArea, zero);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(zero[0].dst, kArea.start);
    EXPECT_EQ(zero[0].len, 0x10000u - kArea.start);
    EXPECT_EQ(zero[1].dst, 0x10000u + 100);
    EXPECT_EQ(zero[2].dst, 0x20000u + 10);
    EXPECT_EQ(zero[2].dst + zero[2].len, kArea.end);
}

TEST(LauncherGxf, RefusesHostileFiles) {
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes good = gxf(elf({{0x10000, 64, 64}}, 0x10000));
    Bytes truncated(good.begin(), good.end() - 10);
    Bytes longer = good;
    longer.push_back(0);
    Bytes exe_lies = good;
    put32(exe_lies, 552, 20);
    Bytes bad_magic = good;
    bad_magic[0] = 'G';
    std::vector<Case> cases = {
        {"truncated", truncated},
        {"a byte more than the size word says", longer},
        {"executable length lies", exe_lies},
        {"not a GXF", bad_magic},
        {"another machine", gxf(elf({{0x10000, 64, 64}}, 0x10000, 3))},
        {"below the program area", gxf(elf({{0x1000, 64, 64}}, 0x1000))},
        {"over the firmware area", gxf(elf({{0x07EFFF00, 64, 0x1000}}, 0x07EFFF00))},
        {"wrapping around", gxf(elf({{0x10000, 64, 0xFFFFFFF0}}, 0x10000))},
        {"overlapping segments", gxf(elf({{0x10000, 64, 64}, {0x10020, 64, 64}}, 0x10000))},
        {"entry outside the code", gxf(elf({{0x10000, 64, 64}}, 0x30000))},
        {"into the staging buffer", gxf(elf({{kStaged - 16, 64, 64}}, kStaged - 16))},
    };
    // A segment claiming more file bytes than the ELF has.
    Bytes lie = elf({{0x10000, 64, 64}}, 0x10000);
    put32(lie, 52 + 16, 5000);
    put32(lie, 52 + 20, 5000);
    cases.push_back({"segment size lies", gxf(lie)});
    for (const Case& c : cases) {
        LoadPlan plan;
        EXPECT_NE(plan_gxf(c.file.data(), c.file.size(), kStaged, kArea, &plan), nullptr) << c.what;
    }
}

// An FXE as Stampwright writes it, around a program image whose header
// words are w1..w6 as given.
Bytes fxe(uint32_t base, uint32_t lc, uint32_t ld, uint32_t bss_end) {
    yx::FxeImage image;
    image.lc = lc;
    image.ld = ld;
    image.regions.resize(lc + ld);
    for (uint32_t i = 0; i < lc + ld; ++i) image.regions[i] = (uint8_t)(i * 13 + 5);
    uint32_t w[7] = {0xEA000005, base, base + lc, base + lc, base + lc + ld, base + lc + ld, bss_end};
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k < 4; ++k) image.regions[4 * i + k] = (uint8_t)(w[i] >> (8 * k));
    Bytes body = yx::scramble_fxe_image(image);
    Bytes b(1124, 0);
    memcpy(b.data(), "fxe ", 4);
    put32(b, 4, (uint32_t)(1124 + body.size()));
    put32(b, 8, 1108);
    memcpy(b.data() + 12, "game", 4);
    put32(b, 1116, lc);
    put32(b, 1120, ld);
    b.resize(1124 + body.size());
    memcpy(b.data() + 1124, body.data(), body.size());
    return b;
}

TEST(LauncherFxe, UnscramblesWhatStampwrightScrambled) {
    const uint32_t base = 0x10000 - 28, lc = 300, ld = 77;
    Bytes file = fxe(base, lc, ld, base + lc + ld + 500);
    LoadPlan plan;
    ASSERT_EQ(plan_fxe(file.data(), file.size(), kStaged, kArea, &plan), nullptr);
    ASSERT_EQ(plan.copies, 2);
    EXPECT_EQ(plan.entry, base);
    EXPECT_EQ(plan.copy[0].dst, base);
    EXPECT_EQ(plan.copy[0].len, lc);
    EXPECT_EQ(plan.copy[1].dst, base + lc);
    EXPECT_EQ(plan.copy[1].len, ld);
    // The bytes the copies take are the program image's, header included.
    const uint8_t* code = file.data() + (plan.copy[0].src - kStaged);
    const uint8_t* data = file.data() + (plan.copy[1].src - kStaged);
    for (uint32_t i = 28; i < lc; ++i) ASSERT_EQ(code[i], (uint8_t)(i * 13 + 5)) << "code byte " << i;
    for (uint32_t i = 0; i < ld; ++i) ASSERT_EQ(data[i], (uint8_t)((lc + i) * 13 + 5)) << "data byte " << i;
    EXPECT_EQ(code[4] | code[5] << 8 | code[6] << 16 | code[7] << 24, (int)base);
}

TEST(LauncherFxe, RefusesHostileFiles) {
    const uint32_t base = 0x10000 - 28, lc = 300, ld = 77;
    Bytes good = fxe(base, lc, ld, base + lc + ld);
    // The file's two regions (and their lengths) exchanged.
    Bytes swapped(good.begin(), good.begin() + 1116);
    put32(swapped, 1116, ld);
    put32(swapped, 1120, lc);
    swapped.insert(swapped.end(), good.begin() + 1124 + ld, good.end());
    swapped.insert(swapped.end(), good.begin() + 1124, good.begin() + 1124 + ld);
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes lc_lies = good;
    put32(lc_lies, 1116, lc + 4);
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"regions swapped", swapped},
        {"truncated", truncated},
        {"Lc lies", lc_lies},
        {"below the program area", fxe(0x1000, lc, ld, 0x1000 + lc + ld)},
        {"zero-initialised data past the program area", fxe(base, lc, ld, 0x08000000)},
        {"header words wrap", fxe(0xFFFFFF00, lc, ld, 0xFFFFFF00 + lc + ld)},
    };
    for (Case& c : cases) {
        LoadPlan plan;
        EXPECT_NE(plan_fxe(c.file.data(), c.file.size(), kStaged, kArea, &plan), nullptr) << c.what;
    }
}

// ---- packages ---------------------------------------------------------------

struct Item {
    char type;
    std::string rel, name, data;
};

Bytes package(const std::string& target, const std::vector<Item>& items, bool end = true) {
    Bytes b(123, 0);
    memcpy(b.data(), "YXKG", 4);
    memcpy(b.data() + 8, "app", 3);
    put16(b, 17, 1);
    memcpy(b.data() + 21, "Title", 5);
    memcpy(b.data() + 85, "Maker", 5);
    put16(b, 117, 2026);
    b[119] = 3;
    b[120] = 4;
    put16(b, 121, (uint16_t)(target.size() + 1));
    b.insert(b.end(), target.begin(), target.end());
    b.push_back(0);
    size_t n_at = b.size() + 4;
    put32(b, b.size(), 0);
    put32(b, n_at, (uint32_t)(items.size() + (end ? 1 : 0)));
    for (const Item& it : items) {
        b.push_back((uint8_t)it.type);
        b.push_back((uint8_t)(it.rel.size() + 1));
        b.insert(b.end(), it.rel.begin(), it.rel.end());
        b.push_back(0);
        b.push_back((uint8_t)(it.name.size() + 1));
        b.insert(b.end(), it.name.begin(), it.name.end());
        b.push_back(0);
        if (it.type == '1') {
            put32(b, b.size(), (uint32_t)it.data.size());
            b.insert(b.end(), it.data.begin(), it.data.end());
        }
    }
    if (end) b.push_back('2');
    return b;
}

const char* walk(const Bytes& b, std::vector<PackageItem>* out = nullptr) {
    PackageInfo info;
    size_t at = 0;
    const char* why = package_header(b.data(), b.size(), &info, &at);
    if (why) return why;
    return package_walk(
        b.data(), b.size(), info, at,
        [](const PackageItem& item, void* ctx) -> const char* {
            if (ctx) ((std::vector<PackageItem>*)ctx)->push_back(item);
            return nullptr;
        },
        out);
}

TEST(LauncherPackage, GivesEveryItemItsFullPath) {
    struct Case {
        std::string target;
        std::vector<std::string> paths;
    } cases[] = {
        {"yx:\\", {"yx:\\hello", "yx:\\hello\\a.bin"}},
        {"yx:\\yxmm", {"yx:\\yxmm\\hello", "yx:\\yxmm\\hello\\a.bin"}},
    };
    for (const Case& c : cases) {
        Bytes b = package(c.target, {{'0', "", "hello", ""}, {'1', "\\hello", "a.bin", "xyz"}});
        std::vector<PackageItem> items;
        ASSERT_EQ(walk(b, &items), nullptr) << c.target;
        ASSERT_EQ(items.size(), 2u);
        EXPECT_TRUE(items[0].folder);
        EXPECT_EQ(std::string(items[0].path), c.paths[0]);
        EXPECT_EQ(std::string(items[1].path), c.paths[1]);
        EXPECT_EQ(items[1].size, 3u);
        EXPECT_EQ(std::string((const char*)b.data() + items[1].offset, 3), "xyz");
    }
}

TEST(LauncherPackage, RefusesPathsLeavingTheTargetAndSizesThatLie) {
    Bytes good = package("yx:\\", {{'1', "", "a.bin", "xyz"}});
    Bytes size_lies = good;
    put32(size_lies, size_lies.size() - 8, 1000);  // the file's size word
    Bytes trailing = good;
    trailing.push_back(0);
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"folder ..", package("yx:\\", {{'1', "\\..", "a.bin", "x"}})},
        {"name ..", package("yx:\\", {{'0', "", "..", ""}})},
        {"name with a backslash", package("yx:\\", {{'1', "", "..\\a.bin", "x"}})},
        {"name with a drive", package("yx:\\", {{'1', "", "c:a.bin", "x"}})},
        {"relative path without its backslash", package("yx:\\", {{'1', "sub", "a.bin", "x"}})},
        {"empty folder name", package("yx:\\", {{'1', "\\\\sub", "a.bin", "x"}})},
        {"target leaving the card's root", package("yx:\\..\\x", {{'1', "", "a.bin", "x"}})},
        {"target on another drive", package("c:\\", {{'1', "", "a.bin", "x"}})},
        {"file larger than the package", size_lies},
        {"bytes after the end entry", trailing},
        {"no end entry", package("yx:\\", {{'1', "", "a.bin", "x"}}, false)},
        {"unknown entry kind", package("yx:\\", {{'7', "", "a.bin", ""}})},
    };
    for (Case& c : cases) EXPECT_NE(walk(c.file), nullptr) << c.what;
    for (size_t cut = 0; cut < good.size(); ++cut) {
        Bytes part(good.begin(), good.begin() + (long)cut);
        EXPECT_NE(walk(part), nullptr) << "cut at " << cut;
    }
}

}  // namespace
