// The byte layout of packages and patches and their listing.
#include <cstring>

#include "package/package.h"
#include "package_fixture.h"

namespace pwtest {
namespace {

using yx::Package;
using yx::PackageVariant;

// Compares packages byte by byte with hand-written layouts, and their listings with exact text.
// The sample header here fills the app name to its limit and uses version numbers whose two bytes
// differ, so a swapped byte order would show. The fixture sends it through build and write and
// returns the finished file, which the tests split into the fixed header, the target path and the
// entry list. Later tests read files back, also with the wrong variant, and check that texts too
// long for their fields are refused.
yx::PackageHeader sample_header(PackageVariant v = PackageVariant::Package) {
    yx::PackageHeader h;
    h.app_name = "abcdefgh";  // 8 characters: the whole field but its NUL
    h.version_major = 0x0102;
    h.version_minor = 0x0304;
    h.title = "Title";
    h.maker = "Maker";
    h.year = 2024;
    h.month = 7;
    h.day = 31;
    h.target_path = yx::package_variant_info(v).default_target;
    return h;
}

class PackageFormat : public TempTree {
protected:
    // Packs whatever the test has put in src. The bytes are returned even if a step failed, since
    // EXPECT only records the failure.
    Bytes make(PackageVariant v = PackageVariant::Package) {
        Package p(v);
        p.header = sample_header(v);
        EXPECT_EQ(p.build(src().string()), yx::kPackageOk) << p.failure_text();
        EXPECT_EQ(p.write(out().string()), yx::kPackageOk) << p.failure_text();
        return bytes(out());
    }
    // The bytes after the header (123 + L).
    static Bytes list_part(const Bytes& file) {
        // The target length is 16 bits, low byte first. For the sample it is 9, so the list starts
        // at 123 + 9 = 132.
        std::size_t l = file[121] | file[122] << 8;
        return Bytes(file.begin() + 123 + std::ptrdiff_t(l), file.end());
    }
};

TEST_F(PackageFormat, HeaderFieldsSitAtTheirOffsets) {
    struct Case {
        PackageVariant variant;
        const char* magic;
        const char* target;
    } cases[] = {{PackageVariant::Package, "YXKG", "yx:\\yxmm"},
                 {PackageVariant::Patch, "PTCH", "yx:\\game"}};
    for (const Case& c : cases) {
        Bytes f = make(c.variant);
        // 123 fixed bytes and 9 for the target. Stops the test here if the file is shorter,
        // because the lines below index it directly.
        ASSERT_GE(f.size(), 132u);
        EXPECT_EQ(std::memcmp(f.data(), c.magic, 4), 0);
        EXPECT_EQ(Bytes(f.begin() + 4, f.begin() + 8), Bytes(4, 0));
        EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "abcdefgh");
        EXPECT_EQ(f[16], 0);
        // Low byte first: 0x0102 is stored as 02 01 and 0x0304 as 04 03.
        EXPECT_EQ(Bytes(f.begin() + 17, f.begin() + 21), (Bytes{0x02, 0x01, 0x04, 0x03}));
        // Reads up to the first NUL. The title field runs from 21 to 84, 64 bytes, so it holds 63
        // characters and a NUL; the maker field after it is 32 bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[21])), "Title");
        EXPECT_EQ(f[84], 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[85])), "Maker");
        // 2024 is 0x07E8, stored as E8 07. Month and day take one byte each.
        EXPECT_EQ(Bytes(f.begin() + 117, f.begin() + 121), (Bytes{0xE8, 0x07, 7, 31}));
        // L = 9: the 8 characters of the default target and a NUL.
        EXPECT_EQ(f[121], 9);
        EXPECT_EQ(f[122], 0);
        // The length 9 takes in the literal's own NUL, so the stored terminator is compared too.
        EXPECT_EQ(std::string(f.begin() + 123, f.begin() + 132), std::string(c.target, 9));
    }
}

TEST_F(PackageFormat, OneFileGivesTheListBytes) {
    put(src() / "a.bin", "xyz");
    // Four zero bytes, then a count of 2: the file and the end entry. An empty path still has
    // length 1 for its NUL, and "a.bin" has length 6 for the same reason. The size is 4 bytes,
    // followed at once by the data.
    Bytes expect = {0, 0, 0, 0, 2, 0, 0, 0, 0x31, 1, 0, 6, 'a', '.', 'b', 'i', 'n', 0,
                    3, 0, 0, 0, 'x', 'y', 'z', 0x32};
    EXPECT_EQ(list_part(make()), expect);
}

TEST_F(PackageFormat, FolderComesBeforeItsContents) {
    put(src() / "sub" / "x.txt", "1");
    // The folder entry has no size or data. The file's path is "\sub", 4 characters and a NUL,
    // hence the 5.
    Bytes expect = {0, 0, 0, 0, 3, 0, 0, 0,
                    0x30, 1, 0, 4, 's', 'u', 'b', 0,
                    0x31, 5, '\\', 's', 'u', 'b', 0, 6, 'x', '.', 't', 'x', 't', 0, 1, 0, 0, 0, '1',
                    0x32};
    EXPECT_EQ(list_part(make()), expect);
}

TEST_F(PackageFormat, EmptyFolderHoldsOnlyTheEndEntry) {
    EXPECT_EQ(list_part(make()), (Bytes{0, 0, 0, 0, 1, 0, 0, 0, 0x32}));
}

TEST_F(PackageFormat, ItemsAreTakenInNameOrderDepthFirst) {
    put(src() / "b" / "c" / "d.txt", "d");
    put(src() / "b" / "a.txt", "a");
    put(src() / "a.txt", "a");
    fs::create_directories(src() / "c");
    Package p(PackageVariant::Package);
    ASSERT_EQ(p.build(src().string()), yx::kPackageOk);
    std::vector<std::string> seen;
    // The type bytes 0x30, 0x31 and 0x32 are the digits 0, 1 and 2, so each string starts with 0
    // for a folder, 1 for a file or 2 for the end.
    for (const auto& e : p.list.entries) seen.push_back(std::string(1, char(e.type)) + e.path + "|" + e.name);
    EXPECT_EQ(seen, (std::vector<std::string>{"1|a.txt", "0|b", "1\\b|a.txt", "0\\b|c",
                                              "1\\b\\c|d.txt", "0|c", "2|"}));
}

TEST_F(PackageFormat, ListingOfAMadePackage) {
    put(src() / "sub" / "x.txt", "12345");
    Package p(PackageVariant::Package);
    p.header = sample_header();
    ASSERT_EQ(p.build(src().string()), yx::kPackageOk);
    // Nothing has been written yet: build alone supplies the entries and sizes that the listing
    // needs. 258.772 is 0x0102 and 0x0304 in decimal.
    EXPECT_EQ(p.listing(),
              "app. name : abcdefgh\r\n"
              "version : 258.772\r\n"
              "title : Title\r\n"
              "developer : Maker\r\n"
              "date : 2024-07-31\r\n"
              "root target path : yx:\\yxmm\r\n" +
                  std::string(52, '-') +
                  "\r\n"
                  "[01]folder\r\n\tpath : \r\n\tname : sub\r\n"
                  "[02] file\r\n\tpath : \\sub\r\n\tname : x.txt\r\n\tdata size : 5 bytes\r\n"
                  "[03] end\r\n");
}

TEST_F(PackageFormat, PatchReadAsPackageStopsAfterTheMagic) {
    put(src() / "a.bin", "abc");
    make(PackageVariant::Patch);
    Package p(PackageVariant::Package);
    EXPECT_EQ(p.read(out().string()), yx::kPackageBadMagic);
    // After a wrong magic no further field is filled, yet the listing still prints its labels with
    // empty texts and zeros.
    EXPECT_EQ(p.listing(), "app. name : \r\nversion : 0.0\r\ntitle : \r\ndeveloper : \r\n"
                           "date : 0000-00-00\r\nroot target path : \r\n" +
                               std::string(52, '-') + "\r\n");
    Package patch(PackageVariant::Patch);
    EXPECT_EQ(patch.read(out().string()), yx::kPackageOk);
    // The listing calls the maker "vendor" for a patch and "developer" for a package.
    EXPECT_NE(patch.listing().find("vendor : Maker\r\n"), std::string::npos);
}

TEST_F(PackageFormat, KoreanTextsAreStoredInConsoleBytes) {
    put(src() / "한글.txt", "k");
    Package p(PackageVariant::Package);
    p.header = sample_header();
    // Exactly at the limit of 8. Counting UTF-8 bytes would wrongly refuse it.
    p.header.app_name = "한글이름";  // 8 console bytes, 12 in UTF-8
    ASSERT_EQ(p.build(src().string()), yx::kPackageOk) << p.failure_text();
    ASSERT_EQ(p.write(out().string()), yx::kPackageOk) << p.failure_text();
    const Bytes f = bytes(out());
    EXPECT_EQ(Bytes(f.begin() + 8, f.begin() + 17),
              (Bytes{0xC7, 0xD1, 0xB1, 0xDB, 0xC0, 0xCC, 0xB8, 0xA7, 0}));
    Bytes list = list_part(f);
    // Type, path length 1 and its NUL, name length 9, then 9 name bytes: 13 in all. The 9 is two
    // syllables of 2 bytes, ".txt" and a NUL.
    EXPECT_EQ(Bytes(list.begin() + 8, list.begin() + 21),
              (Bytes{0x31, 1, 0, 9, 0xC7, 0xD1, 0xB1, 0xDB, '.', 't', 'x', 't', 0}));
    Package back(PackageVariant::Package);
    ASSERT_EQ(back.read(out().string()), yx::kPackageOk);
    EXPECT_EQ(back.header.app_name, "한글이름");
    EXPECT_EQ(back.list.entries[0].name, "한글.txt");
    EXPECT_EQ(back.listing(), p.listing());
}

TEST_F(PackageFormat, HeaderFieldsOverTheirLimitsAreRefused) {
    struct Case {
        const char* what;
        void (*spoil)(yx::PackageHeader&);
    } cases[] = {
        {"app name of 9 bytes", [](yx::PackageHeader& h) { h.app_name = "123456789"; }},
        {"title of 64 bytes", [](yx::PackageHeader& h) { h.title = std::string(64, 't'); }},
        {"maker of 32 bytes", [](yx::PackageHeader& h) { h.maker = std::string(32, 'm'); }},
        {"Korean app name of 10 console bytes",
         [](yx::PackageHeader& h) { h.app_name = "한글이름다"; }},
    };
    for (const Case& c : cases) {
        yx::PackageHeader h = sample_header();
        // The unspoiled header must pass first, so that the refusal below is due to the one field
        // the case changes. An empty result means no complaint.
        EXPECT_TRUE(yx::check_package_header(h).empty());
        c.spoil(h);
        EXPECT_FALSE(yx::check_package_header(h).empty()) << c.what;
        Package p(PackageVariant::Package);
        p.header = h;
        // build does not look at the header limits. The refusal comes from write, before a target
        // appears.
        ASSERT_EQ(p.build(src().string()), yx::kPackageOk);
        EXPECT_EQ(p.write(out().string()), yx::kPackageBadName) << c.what;
        EXPECT_FALSE(fs::exists(out())) << c.what;
    }
}

}  // namespace
}  // namespace pwtest
