// Temporary folder trees for the package tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pwtest {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// Gives each test its own temporary root holding an empty src folder, and removes it all
// afterwards. Tests fill src, send results to paths under the root, and use the byte helpers to
// compare or forge files.
class TempTree : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pwtest.XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so root_ can be set only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(src());
    }
    // remove_all deletes links without following them, so links back into the tree do no harm.
    void TearDown() override { fs::remove_all(root_); }

    fs::path src() const { return root_ / "src"; }
    fs::path out(const std::string& name = "out.fpk") const { return root_ / name; }

    static void put(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        // The unnamed stream closes at the end of the statement, so the text is on disk when put
        // returns.
        std::ofstream(file, std::ios::binary) << text;
    }
    static Bytes bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void write_bytes(const fs::path& file, const Bytes& data) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
    // Files in the folder other than the ones named.
    std::vector<std::string> files_in_root() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_))
            if (e.path() != src()) names.push_back(e.path().filename().string());
        return names;
    }

    fs::path root_;
};

}  // namespace pwtest
