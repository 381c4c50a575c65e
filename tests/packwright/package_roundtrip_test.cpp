// A deep tree through make and read comes back whole.
#include <map>
#include <random>

#include "package/package.h"
#include "package_fixture.h"

namespace pwtest {
namespace {

using yx::Package;
using yx::PackageVariant;

class PackageRoundTrip : public TempTree {
protected:
    // Folders nested `depth` deep, each level with a few files of varied
    // sizes (empty, odd, a few blocks) and an empty folder at the bottom.
    std::map<std::string, Bytes> make_tree(int depth) {
        std::mt19937 rng(7);
        std::map<std::string, Bytes> files;  // console-style relative path -> contents
        fs::path folder = src();
        std::string rel;
        for (int level = 0; level < depth; ++level) {
            for (int i = 0; i < 3; ++i) {
                std::size_t size = (level * 3 + i) % 4 == 0 ? 0 : (rng() % 5000) + (i == 2 ? 1 << 20 : 0);
                Bytes data(size);
                for (auto& b : data) b = std::uint8_t(rng());
                std::string name = (i == 0 ? ".hidden" : "file") + std::to_string(level) + "_" + std::to_string(i);
                write_bytes(folder / name, data);
                files[rel + "\\" + name] = data;
            }
            std::string sub = "level" + std::to_string(level);
            folder /= sub;
            rel += "\\" + sub;
            fs::create_directories(folder);
        }
        fs::create_directories(folder / "empty");
        return files;
    }
};

TEST_F(PackageRoundTrip, DeepTreeComesBackWhole) {
    const auto files = make_tree(20);
    Package made(PackageVariant::Patch);
    made.header.app_name = "deep";
    made.header.target_path = "yx:\\game\\deep";
    ASSERT_EQ(made.build(src().string()), yx::kPackageOk);
    ASSERT_EQ(made.write(out("deep.yxt").string()), yx::kPackageOk);

    Package read(PackageVariant::Patch);
    ASSERT_EQ(read.read(out("deep.yxt").string()), yx::kPackageOk) << read.failure_text();
    EXPECT_EQ(read.header.app_name, "deep");
    EXPECT_EQ(read.header.target_path, "yx:\\game\\deep");
    EXPECT_EQ(read.list.declared_count, made.list.entries.size());
    ASSERT_EQ(read.list.entries.size(), made.list.entries.size());
    EXPECT_EQ(read.listing(), made.listing());

    std::map<std::string, Bytes> back;
    int folders = 0;
    for (const auto& e : read.list.entries) {
        if (e.type == yx::kEntryFolder) ++folders;
        if (e.type == yx::kEntryFile) back[e.path + "\\" + e.name] = e.data;
    }
    EXPECT_EQ(back, files);
    EXPECT_EQ(folders, 21);
    EXPECT_EQ(read.list.entries.back().type, yx::kEntryEnd);

    // Written again from memory, the same bytes come out.
    ASSERT_EQ(read.write(out("again.yxt").string()), yx::kPackageOk);
    EXPECT_EQ(bytes(out("again.yxt")), bytes(out("deep.yxt")));
}

}  // namespace
}  // namespace pwtest
