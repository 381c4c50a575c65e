// Pictures and program images for the FXE tests, made in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace swtest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline void put_le(Bytes& b, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// An uncompressed BMP with a 40-byte information header. 8 bits: a
// 256-entry palette and pixel(x, y) as the index (y = 0 the top row);
// 4 bits: a 16-entry palette and the low 4 bits of pixel(x, y) as the
// index; 24 bits: grey levels of pixel(x, y).
inline Bytes make_bmp(int w, int h, int bits, const std::function<std::uint8_t(int, int)>& pixel) {
    const int stride = bits == 8 ? (w + 3) & ~3 : bits == 4 ? ((w + 1) / 2 + 3) & ~3 : (3 * w + 3) & ~3;
    const std::uint32_t table = bits == 8 ? 1024 : bits == 4 ? 64 : 0;
    const std::uint32_t offset = 54 + table;
    const std::uint32_t size = offset + std::uint32_t(stride * h);
    Bytes b = {'B', 'M'};
    put_le(b, size, 4);
    put_le(b, 0, 4);
    put_le(b, offset, 4);
    put_le(b, 40, 4);
    put_le(b, std::uint32_t(w), 4);
    put_le(b, std::uint32_t(h), 4);
    put_le(b, 1, 2);
    put_le(b, std::uint32_t(bits), 2);
    put_le(b, 0, 4);
    put_le(b, std::uint32_t(stride * h), 4);
    put_le(b, 2835, 4);
    put_le(b, 2835, 4);
    put_le(b, 0, 4);
    put_le(b, 0, 4);
    for (std::uint32_t i = 0; i < table / 4; ++i) put_le(b, (i << 16) | ((255 - i) << 8) | i, 4);
    for (int row = h - 1; row >= 0; --row) {
        Bytes line(std::size_t(stride), 0);
        for (int x = 0; x < w; ++x) {
            if (bits == 8) {
                line[std::size_t(x)] = pixel(x, row);
            } else if (bits == 4) {
                line[std::size_t(x / 2)] |= std::uint8_t((pixel(x, row) & 15) << (x % 2 ? 0 : 4));
            } else {
                for (int c = 0; c < 3; ++c) line[std::size_t(3 * x + c)] = pixel(x, row);
            }
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

// A program image whose header words give Lc = lc and Ld = ld, followed by
// `extra` bytes past the two regions; bytes after the header count up.
inline Bytes make_image(std::uint32_t lc, std::uint32_t ld, std::size_t extra = 0) {
    const std::uint32_t base = 0x0C000000;
    Bytes b;
    const std::uint32_t words[7] = {0xEA000000u, base, base + lc, base + lc, 0, base + lc + ld, 0};
    for (std::uint32_t w : words) put_le(b, w, 4);
    const std::size_t total = std::size_t(lc) + ld + extra;
    for (std::size_t i = b.size(); i < total; ++i) b.push_back(std::uint8_t(i * 7 + 1));
    b.resize(total);
    return b;
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "swtest.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path file(const std::string& name, const Bytes& data) const {
        fs::path p = root_ / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        return p;
    }
    static Bytes bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The standard 32 x 32 icon: index x + 8 * (y % 4), plus 100 on the top row.
    fs::path icon32() const {
        return file("icon.bmp", make_bmp(32, 32, 8, [](int x, int y) {
                        return std::uint8_t(x + 8 * (y % 4) + (y == 0 ? 100 : 0));
                    }));
    }

    fs::path root_;
};

}  // namespace swtest
