/*
 * Checks how yx::inspect_path() splits a path at its last slash and last dot, and what it reports
 * for a file on disk, a folder and a missing path. Further checks cover the small text helpers of
 * the same header.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "pathinfo/path_info.h"

namespace {

struct SplitCase {
    const char* path;
    const char* folder;
    const char* file;
    const char* base;
    const char* ext;
};

TEST(PathInspector, SplitsPaths) {
    // A path with no folder part before its last '/' yields no parts at all, and a file without a
    // dot leaves even the base name empty.
    const SplitCase cases[] = {
        {"/a/b/pic.bmp", "/a/b", "pic.bmp", "pic", "bmp"},
        {"/a/my.img.txt", "/a", "my.img.txt", "my.img", "txt"},
        {"/a/noext", "/a", "noext", "", ""},
        {"/root.pcx", "", "", "", ""},  // the only '/' is the first byte
        {"plain.bmp", "", "", "", ""},
        {"rel/x.", "rel", "x.", "x", ""},
    };
    for (const SplitCase& c : cases) {
        yx::PathInfo info = yx::inspect_path(c.path);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(info.path, c.path);
        EXPECT_EQ(info.folder, c.folder);
        EXPECT_EQ(info.file_name, c.file);
        EXPECT_EQ(info.base_name, c.base);
        EXPECT_EQ(info.extension, c.ext);
        EXPECT_FALSE(info.exists);
    }
}

TEST(PathInspector, FindsExistingFilesOnly) {
    fx::ScratchDir dir;
    fx::write_text(dir.file("f.bin"), "12345");
    yx::PathInfo info = yx::inspect_path(dir.file("f.bin"));
    EXPECT_TRUE(info.exists);
    EXPECT_EQ(info.size, 5u);
    EXPECT_FALSE(yx::inspect_path(dir.path()).exists);  // a folder is no file
}

TEST(PathInspector, TextHelpers) {
    EXPECT_TRUE(yx::equals_ignore_case("ABC.Bmp", "abc.bMP"));
    EXPECT_TRUE(yx::ends_with_ignore_case("x.GXF", ".gxf"));
    // The text is shorter than the ending, which must count as no match.
    EXPECT_FALSE(yx::ends_with_ignore_case("gxf", ".gxf"));
    EXPECT_EQ(yx::trim_blanks("  a b \t\r\n"), "a b");
    EXPECT_EQ(yx::trim_blanks("   "), "");
}

}  // namespace
