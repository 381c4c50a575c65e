// Sources that cannot be packed, targets that cannot be written, and
// package files that lie about their lengths.
#include <sys/stat.h>
#include <unistd.h>

#include "package/package.h"
#include "package_fixture.h"

namespace pwtest {
namespace {

using yx::Package;
using yx::PackageVariant;

// Drives yx::Package through build, write and read on real files in a temporary tree, checking
// return codes, failure texts and what is left on disk. PackageFaults starts from the source side:
// build turns a folder into a list of entries, and write reads the files again to fill the target,
// so build has to come first. HostilePackage starts from the other end: it makes one good package,
// cuts or damages a copy of its bytes and reads that. Its tests rest on byte offsets that hold for
// the package good() makes.
class PackageFaults : public TempTree {
protected:
    int make_into(const fs::path& target, Package& p) {
        int rc = p.build(src().string());
        return rc != yx::kPackageOk ? rc : p.write(target.string());
    }
};

TEST_F(PackageFaults, UnreadableSourceStopsAndLeavesNoPackage) {
    put(src() / "a.txt", "a");
    // Nothing creates root_ / "missing", so this link dangles. A dangling link stops the build
    // with an error, unlike the working links in LinksAreSkippedAndNamed, which are passed over.
    fs::create_symlink(root_ / "missing", src() / "b.txt");
    put(src() / "c.txt", "c");
    put(out(), "old package");
    Package p(PackageVariant::Package);
    EXPECT_EQ(make_into(out(), p), yx::kPackageCannotOpen);
    EXPECT_EQ(p.failed_item(), (src() / "b.txt").string());
    EXPECT_NE(p.failure_text().find("(-7)"), std::string::npos);
    // Only what came before the failure, and no end entry.
    ASSERT_EQ(p.list.entries.size(), 1u);
    // Items are taken in name order: a.txt is already in the list when b.txt fails, and c.txt is
    // not reached.
    EXPECT_EQ(p.list.entries[0].name, "a.txt");
    // A previous target is left as it was and nothing else appears.
    EXPECT_EQ(bytes(out()), Bytes({'o', 'l', 'd', ' ', 'p', 'a', 'c', 'k', 'a', 'g', 'e'}));
    EXPECT_EQ(files_in_root(), std::vector<std::string>{"out.fpk"});
}

TEST_F(PackageFaults, FileShrinkingBeforeTheWriteLeavesNoPackage) {
    put(src() / "a.txt", "abcdef");
    Package p(PackageVariant::Package);
    ASSERT_EQ(p.build(src().string()), yx::kPackageOk);
    // The build saw 6 bytes; the file is cut to 2 before write reads the contents, so write comes
    // up 4 bytes short and must remove whatever it had begun.
    put(src() / "a.txt", "ab");
    EXPECT_EQ(p.write(out().string()), yx::kPackageShortRead);
    EXPECT_EQ(p.failed_item(), (src() / "a.txt").string());
    EXPECT_TRUE(files_in_root().empty());
}

TEST_F(PackageFaults, SpecialFilesAreRefusedWithoutBlocking) {
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a plain
    // blocking open would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((src() / "pipe").c_str(), 0600), 0);
    Package p(PackageVariant::Package);
    EXPECT_EQ(make_into(out(), p), yx::kPackageCannotOpen);
    EXPECT_EQ(p.failed_item(), (src() / "pipe").string());
    EXPECT_FALSE(fs::exists(out()));
}

// Symbolic links are not followed: one out of the chosen folder (to a
// folder elsewhere, or up to the parent with its other folders) would
// pack what was not chosen, one to an item inside would pack it twice.
// Each is named, with which kind it is; the items inside are packed once.
TEST_F(PackageFaults, LinksAreSkippedAndNamed) {
    put(src() / "sub" / "x.txt", "x");
    put(root_ / "other" / "y.txt", "y");
    put(root_ / "outside.txt", "o");
    // A relative link resolves from the folder that holds it: ".." in src()/sub is src() itself
    // and counts as inside, while the same ".." in src() below is root_ and counts as outside.
    fs::create_directory_symlink("..", src() / "sub" / "up");
    fs::create_directory_symlink(src(), src() / "sub" / "self");
    fs::create_directory_symlink(root_ / "other", src() / "other");
    fs::create_directory_symlink("..", src() / "parent");
    fs::create_symlink(root_ / "outside.txt", src() / "o.txt");
    fs::create_symlink("sub/x.txt", src() / "x-again.txt");
    Package p(PackageVariant::Package);
    ASSERT_EQ(make_into(out(), p), yx::kPackageOk) << p.failure_text();
    std::vector<std::string> skipped;
    for (const auto& l : p.skipped_links())
        skipped.push_back(fs::path(l.path).lexically_relative(src()).string() + (l.leaves_folder ? " out" : " in"));
    EXPECT_EQ(skipped, (std::vector<std::string>{"o.txt out", "other out", "parent out", "sub/self in",
                                                 "sub/up in", "x-again.txt in"}));
    std::vector<std::string> names;
    for (const auto& e : p.list.entries) names.push_back(e.path + "|" + e.name);
    // Paths are console style, with a leading backslash and empty for items at the top. The last
    // "|" is the end entry, which has neither path nor name.
    EXPECT_EQ(names, (std::vector<std::string>{"|sub", "\\sub|x.txt", "|"}));
    EXPECT_NE(yx::skipped_link_text(p.skipped_links()[0]).find("밖"), std::string::npos);
}

// Each syllable is three bytes in UTF-8 and two in the console's encoding, so 85 of them make 255
// bytes here and 170 there. The length limit applies to the converted name.
std::string hangul(int syllables) {
    std::string text;
    for (int i = 0; i < syllables; ++i) text += "가";
    return text;
}

// The length byte counts the closing NUL: 254 + 1 = 255 still fits, 255 + 1 does not. A path also
// counts its backslashes, so folders of 200 and 52 bytes give 1 + 200 + 1 + 52 = 254, and one byte
// more is refused.
TEST_F(PackageFaults, NamesAndPathsPastTheOneByteLengths) {
    struct Case {
        const char* what;
        fs::path file;
        int expect;
    } cases[] = {
        {"name of 254 bytes", fs::path(std::string(254, 'n')), yx::kPackageOk},
        {"name of 255 bytes", fs::path(std::string(255, 'n')), yx::kPackageBadName},
        {"path of 254 bytes", fs::path(std::string(200, 'a')) / std::string(52, 'b') / "f",
         yx::kPackageOk},
        {"path of 255 bytes", fs::path(std::string(200, 'a')) / std::string(53, 'b') / "f",
         yx::kPackageBadName},
        {"backslash in a name", fs::path("a\\b"), yx::kPackageBadName},
        {"name the console cannot hold", fs::path("\xF0\x9F\x98\x80.txt"), yx::kPackageBadName},
        {"85 syllables: 255 bytes here, 170 on the console", fs::path(hangul(85)), yx::kPackageOk},
    };
    for (const Case& c : cases) {
        fs::remove_all(src());
        put(src() / c.file, "x");
        Package p(PackageVariant::Package);
        EXPECT_EQ(make_into(out(), p), c.expect) << c.what;
        EXPECT_EQ(fs::exists(out()), c.expect == yx::kPackageOk) << c.what;
        if (c.expect != yx::kPackageOk) {
            EXPECT_FALSE(p.failure_text().empty());
        }
        // Without this, a package from a passing case would still be there when the next failing
        // case checks that no target exists.
        fs::remove(out());
    }
}

TEST_F(PackageFaults, TargetThatCannotBeCreated) {
    Package p(PackageVariant::Package);
    ASSERT_EQ(p.build(src().string()), yx::kPackageOk);
    // The empty source folder builds without error, so the failure comes from write alone, which
    // does not create missing parent folders.
    EXPECT_EQ(p.write((root_ / "no" / "such" / "out.fpk").string()), yx::kPackageCannotCreate);
}

TEST_F(PackageFaults, MissingSourceFolder) {
    Package p(PackageVariant::Package);
    EXPECT_EQ(p.build((root_ / "nothing").string()), yx::kPackageCannotOpen);
}

class HostilePackage : public TempTree {
protected:
    // A valid package of a folder and two files.
    Bytes good() {
        put(src() / "d" / "f.txt", "hello");
        put(src() / "g.bin", "xyz");
        Package p(PackageVariant::Package);
        p.header.app_name = "app";
        // Eight characters and a NUL are the 9 in kList. A path of another length would move every
        // offset used below.
        p.header.target_path = "yx:\\yxmm";
        EXPECT_EQ(p.build(src().string()), yx::kPackageOk);
        EXPECT_EQ(p.write(out().string()), yx::kPackageOk);
        return bytes(out());
    }
    int read(const Bytes& file, Package& p, bool keep = true) {
        write_bytes(root_ / "in.fpk", file);
        return p.read((root_ / "in.fpk").string(), keep);
    }
};

TEST_F(HostilePackage, EveryTruncationIsListedAsFarAsRead) {
    const Bytes whole = good();
    std::size_t last_entries = 0;
    // The range includes the full size, so the last round reads the undamaged file and is the one
    // that expects kPackageOk.
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        for (bool keep : {true, false}) {
            Package p(PackageVariant::Package);
            int rc = read(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(n)), p, keep);
            // Shorter than the magic is no package at all.
            const int expect = n == whole.size() ? yx::kPackageOk : n < 4 ? yx::kPackageBadMagic : yx::kPackageShortRead;
            EXPECT_EQ(rc, expect) << n;
            // The count carries over between rounds, so one more byte may never lose an entry, and
            // neither may reading without the contents.
            EXPECT_GE(p.list.entries.size(), last_entries) << n;
            last_entries = p.list.entries.size();
            // The app name fills bytes 8 to 16, so it is complete once 17 bytes are there.
            if (n >= 17) {
                EXPECT_EQ(p.header.app_name, "app") << n;
            }
            p.listing();
        }
    }
    EXPECT_EQ(last_entries, 4u);
}

// Offsets in the good package: header 123 + 9, list head 8 bytes.
constexpr std::size_t kList = 132;
// The entry count is the second of the two 32-bit numbers in the list head.
constexpr std::size_t kCount = kList + 4;

// Stores the number low byte first: 0xFFFFFFF0 becomes F0 FF FF FF.
void put_u32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

TEST_F(HostilePackage, LengthsAreNotTrusted) {
    const Bytes whole = good();
    // The first entry is the folder "d": 30 01 00 02 'd' 00; then the file
    // entry 31 03 '\' 'd' 00 06 "f.txt" 00 and its size.
    const std::size_t first_size = kList + 8 + 6 + 1 + 1 + 3 + 1 + 6;
    // Checks the offset sum before anything is spoiled: 132 + 8 + 6 + 12 = 158 must hold the low
    // size byte of "hello", which is 5. If the layout or good() changes, this stops the test
    // before the cases damage the wrong bytes.
    ASSERT_EQ(whole[first_size], 5);
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures. They can still use
        // first_size because it is a const integer with a constant initializer.
        void (*spoil)(Bytes&);
        int expect;
        // How many entries must survive the damage. With the huge count all 4 are read and the
        // reader then runs out of file, so it goes by the count and does not stop at the end
        // entry.
        std::size_t entries;
    } cases[] = {
        {"data size past the end", [](Bytes& b) { put_u32(b, first_size, 0xFFFFFFF0u); },
         yx::kPackageShortRead, 1},
        {"entry count past the end", [](Bytes& b) { put_u32(b, kCount, 0xFFFFFFFFu); },
         yx::kPackageShortRead, 4},
        {"target length past the end", [](Bytes& b) { b[121] = 0xFF; b[122] = 0xFF; },
         yx::kPackageShortRead, 0},
        {"path length past the end",
         [](Bytes& b) { b.resize(kList + 10); b[kList + 9] = 0xFF; }, yx::kPackageShortRead, 0},
        {"unknown entry type", [](Bytes& b) { b[kList + 8] = 'Z'; }, yx::kPackageOk, 4},
        {"texts without their NUL", [](Bytes& b) { for (int i = 8; i < 17; ++i) b[i] = 'q'; },
         yx::kPackageOk, 4},
    };
    for (const Case& c : cases) {
        Bytes b = whole;
        c.spoil(b);
        Package p(PackageVariant::Package);
        EXPECT_EQ(read(b, p), c.expect) << c.what;
        EXPECT_EQ(p.list.entries.size(), c.entries) << c.what;
        EXPECT_FALSE(p.listing().empty());
    }
}

TEST_F(HostilePackage, UnknownTypeListsOnlyItsNumber) {
    Bytes b = good();
    b[kList + 8] = 'Z';
    Package p(PackageVariant::Package);
    ASSERT_EQ(read(b, p), yx::kPackageOk);
    // The unknown entry leaves just "[01]", without even a line break, so "[02]" follows directly
    // on the same line.
    EXPECT_NE(p.listing().find("----\r\n[01][02] file\r\n"), std::string::npos);
}

TEST_F(HostilePackage, FolderIsNotAPackage) {
    Package p(PackageVariant::Package);
    // On Linux a folder can be opened for reading, so it takes more than a successful open to give
    // it the same code as a missing file.
    EXPECT_EQ(p.read(src().string()), yx::kPackageCannotOpen);
    EXPECT_EQ(p.read((root_ / "missing.fpk").string()), yx::kPackageCannotOpen);
}

}  // namespace
}  // namespace pwtest
