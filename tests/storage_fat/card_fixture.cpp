/*
 * Builds card images on the PC and drives them through the console's own file calls, so that a
 * test can start from a known card. An image is written blank, put in the slot of a freshly booted
 * machine, initialised and, if asked, formatted; the file and sector helpers then work on that
 * card. They need boot_with_card() to have run first. Setup failures throw, while put_file() and
 * get_file() hand back the error code.
 */
#include "card_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "host_card_fw.h"
#include "scratch_file.h"
#include "test_machine.h"

namespace fattest {

// Indexed by the DI_ constants, so the order of the rows matters. Blocks times pages times page
// bytes gives the capacity: DI_4M is 512 * 16 * 512 = 4 MiB.
const CardModel kModels[8] = {
    {"DI_1M", 0x6E, 256, 16, 256},   {"DI_2M", 0xEA, 512, 16, 256},   {"DI_4M", 0xE3, 512, 16, 512},
    {"DI_8M", 0xE6, 1024, 16, 512},  {"DI_16M", 0x73, 1024, 32, 512}, {"DI_32M", 0x75, 2048, 32, 512},
    {"DI_64M", 0x76, 4096, 32, 512}, {"DI_128M", 0x79, 8192, 32, 512},
};

// The process id and the name keep images of parallel test runs apart.
std::string make_blank_image(int di, const std::string& name) {
    const CardModel& m = kModels[di];
    std::string path = yxtest::scratch_dir() + "/yxfat_" + std::to_string(::getpid()) + "_" + name + ".smc";
    std::vector<char> header(1024, 0);
    header[0] = (char)0xEC;
    header[1] = (char)m.device;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(header.data(), (std::streamsize)header.size());
    // Each page carries a spare area of 1/32 of its size, and 0xFF is the erased state. For DI_4M
    // a block is (512 + 16) * 16 = 8448 bytes, and the file 1024 + 512 * 8448 = 4326400.
    std::vector<char> block((m.page_bytes + m.page_bytes / 32) * m.pages_per_block, (char)0xFF);
    for (unsigned b = 0; b < m.blocks; ++b) out.write(block.data(), (std::streamsize)block.size());
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

void boot_with_card(const std::string& image, bool format) {
    yxtest_boot_library();
    if (yxhost_card_use(image.c_str()) != 0) throw std::runtime_error("cannot insert " + image);
    if (YxFatInit() != SM_OK) throw std::runtime_error("YxFatInit failed");
    if (format) {
        udword bad = 0;
        ERR_CODE err = YxFormat("yx:", FORMAT_NORMAL, &bad);
        if (err != SM_OK) throw std::runtime_error("format failed: " + std::to_string(err));
    }
}

// Writes in pieces of chunk bytes, which must not be 0 or the loop would stand still: 9000 bytes
// at 4096 go out as 4096, 4096 and 808. No bytes at all give an empty file.
ERR_CODE put_file(const std::string& path, const std::vector<uint8_t>& bytes, size_t chunk) {
    F_HANDLE h;
    ERR_CODE err = YxFileCreate(path.c_str(), ALWAYS_CREATE, &h);
    if (err != SM_OK) return err;
    for (size_t pos = 0; pos < bytes.size(); pos += chunk) {
        size_t n = std::min(chunk, bytes.size() - pos);
        err = YxFileWrite(h, bytes.data() + pos, (udword)n);
        if (err != SM_OK) {
            YxFileClose(h);
            return err;
        }
    }
    return YxFileClose(h);
}

ERR_CODE get_file(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    F_HANDLE h;
    ERR_CODE err = YxFileOpen(path.c_str(), OPEN_R, &h);
    if (err != SM_OK) return err;
    uint8_t buf[3000];
    for (;;) {
        udword n = 0;
        err = YxFileRead(h, buf, sizeof(buf), &n);
        // Appended before the error is looked at, because the read that reports the end of the
        // file may also bring its last bytes.
        bytes.insert(bytes.end(), buf, buf + n);
        if (err != SM_OK) break;
    }
    YxFileClose(h);
    return err == ERR_EOF ? SM_OK : err;
}

std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    udword num = 0;
    if (YxDirEnumNum(path.c_str(), &num) != SM_OK) return names;
    // One spare entry keeps the pointer valid for an empty directory.
    std::vector<YXDIRENTRY> entries(num + 1);
    udword got = 0;
    YxDirEnumList(path.c_str(), 0, num, entries.data(), &got);
    for (udword i = 0; i < got; ++i) names.emplace_back((const char*)entries[i].name);
    return names;
}

std::vector<uint8_t> read_sector(unsigned s) {
    std::vector<uint8_t> v(512);
    smlReadSector(0, s, 0, v.data(), 512);
    return v;
}

void FormattedCard::format(int di) {
    // A test may call format() again for another size after SetUp, so the earlier image is removed
    // first.
    if (!img_.empty()) std::remove(img_.c_str());
    img_ = make_blank_image(di, ::testing::UnitTest::GetInstance()->current_test_info()->name());
    boot_with_card(img_, true);
}

void FormattedCard::TearDown() { std::remove(img_.c_str()); }

}  // namespace fattest
