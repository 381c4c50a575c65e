// The target-replacing writer every export goes through: the old target
// stays until commit, nothing is left behind by a failure, permissions and
// links are kept.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "conv_support.h"
#include "export/out_file.h"
#include "fileio/creation_problem.h"
#include "fileio/replacing_file.h"

using conv::Bytes;

namespace {

// Returns false if the target cannot be opened, otherwise what commit() returns; abandoning counts
// as true. The stream is not closed here because commit() or abandon() finishes with it.
bool write_through(const std::string& target, const std::string& text, bool commit) {
    yx::ReplacingFile file;
    std::FILE* f = file.open(target);
    if (!f) return false;
    std::fputs(text.c_str(), f);
    return commit ? file.commit() : (file.abandon(), true);
}

// Counts whatever lies directly in the folder, so a forgotten temporary file beside the target
// shows as one too many.
size_t entries(const std::string& dir) {
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
}

mode_t mode_of(const std::string& path) {
    // Zeroed first, so a failed stat gives mode 0 and the comparison fails.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST(ReplacingFile, OldTargetStaysUntilCommit) {
    conv::TempDir t;
    const std::string target = t.path("a.bin");
    conv::write_bytes(target, Bytes{'o', 'l', 'd'});
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(write_through(target, "new", false));
    EXPECT_EQ(conv::read_text(target), "old");
    EXPECT_EQ(entries(t.dir()), 1u);  // no temporary file left
    {
        // The end of the scope runs the destructor with neither commit() nor abandon() called;
        // that alone must drop the new file.
        yx::ReplacingFile dropped;  // never committed
        ASSERT_NE(dropped.open(target), nullptr);
    }
    EXPECT_EQ(conv::read_text(target), "old");
    EXPECT_EQ(entries(t.dir()), 1u);
    ASSERT_TRUE(write_through(target, "new", true));
    EXPECT_EQ(conv::read_text(target), "new");
    // 0640 differs from the 0644 a new file gets under umask 022, so this shows the old mode was
    // carried over.
    EXPECT_EQ(mode_of(target), 0640u);
}

TEST(ReplacingFile, NewTargetGetsTheUsualPermissions) {
    conv::TempDir t;
    // The mask belongs to the whole process and is put back after the write. Fixing it at 022
    // makes the result predictable: 0666 without 022 is 0644.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(write_through(t.path("n.bin"), "x", true));
    ::umask(mask);
    EXPECT_EQ(mode_of(t.path("n.bin")), 0644u);
    EXPECT_FALSE(write_through(t.path("no/such/n.bin"), "x", true));
}

TEST(ReplacingFile, LinkedTargetIsWrittenWhereItLeads) {
    conv::TempDir t;
    conv::write_bytes(t.path("real.bin"), Bytes{'o'});
    // The link text is relative, so it is resolved from the link's folder and not from the working
    // directory.
    ASSERT_EQ(::symlink("real.bin", t.path("link.bin").c_str()), 0);
    ASSERT_TRUE(write_through(t.path("link.bin"), "new", true));
    EXPECT_TRUE(std::filesystem::is_symlink(t.path("link.bin")));
    EXPECT_EQ(conv::read_text(t.path("real.bin")), "new");
}

TEST(ReplacingFile, TargetThatMayNotBeWrittenIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    conv::TempDir t;
    conv::write_bytes(t.path("ro.bin"), Bytes{'o'});
    ::chmod(t.path("ro.bin").c_str(), 0444);
    // The folder is writable, so renaming a new file over this one would work; the refusal has to
    // come from the target's own permissions.
    EXPECT_FALSE(write_through(t.path("ro.bin"), "new", true));
    EXPECT_EQ(conv::read_text(t.path("ro.bin")), "o");
}

// A writable file in a folder that may not be written: the replacement
// fails, the file keeps its bytes, and the reason names the folder.
TEST(ReplacingFile, ReadOnlyFolderIsNamedAsTheReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder";
    conv::TempDir t;
    ASSERT_EQ(::mkdir(t.path("ro").c_str(), 0755), 0);
    conv::write_bytes(t.path("ro/f.bin"), Bytes{'o'});
    ::chmod(t.path("ro").c_str(), 0555);
    EXPECT_FALSE(write_through(t.path("ro/f.bin"), "new", true));
    EXPECT_EQ(conv::read_text(t.path("ro/f.bin")), "o");
    EXPECT_EQ(yx::creation_problem(t.path("ro/f.bin")), t.path("ro") + ": 읽기 전용 폴더라서 파일을 바꿀 수 없습니다");
    ::chmod(t.path("ro").c_str(), 0755);
}

// An export's file: a failed write or a missing close() leaves the old
// target; appending starts from a copy of it.
TEST(OutFile, ReplacesOnlyWhenClosed) {
    conv::TempDir t;
    const std::string target = t.path("o.bin");
    conv::write_bytes(target, Bytes{1, 2});
    {
        yx::OutFile out;
        ASSERT_TRUE(out.open(target, yx::OutForm::Binary));
        out.put(9);
    }  // destroyed without close()
    EXPECT_EQ(conv::read_bytes(target), (Bytes{1, 2}));
    yx::OutFile out;
    ASSERT_TRUE(out.open(target, yx::OutForm::Binary, true));
    out.put_u32le(7);
    // Offset 0 is the third byte of the file: the two old bytes stay and the 7 just written
    // becomes 5.
    out.patch_u32le(0, 5);  // offsets count from the appended data
    ASSERT_TRUE(out.close());
    EXPECT_EQ(conv::read_bytes(target), (Bytes{1, 2, 5, 0, 0, 0}));
}
