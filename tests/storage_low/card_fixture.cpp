/*
 * Gives each test its own card: an erased image in a scratch file, opened through yxsmc, with the
 * block layer reset around it. Byte access opens the same path separately for each call, so tests
 * can lay out or inspect the card beneath the block layer. Nothing in those writes updates the
 * layer's tables, so call rebuild() or power_cycle() after them when the tables must match the
 * card. Setup failures abort the process instead of reporting a test failure.
 */
#include "card_fixture.h"

#include "scratch_file.h"
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace storage_test {

std::string make_image(const Chip& chip) {
    const sDEV_INFO& g = s_devInfo[chip.device_index];
    const size_t stride = g.szP == 256 ? 264 : 528;
    const size_t size = YXSMC_HEADER_SIZE + (size_t)g.PBpV * g.PpB * stride;
    std::string name = yxtest::scratch_dir() + "/yx_storage_low_XXXXXX";
    // mkstemp replaces the XXXXXX in place, so `name` holds the real path from here on.
    const int fd = mkstemp(name.data());
    if (fd < 0 || ftruncate(fd, (off_t)size) != 0) std::abort();
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED) std::abort();
    uint8_t* p = static_cast<uint8_t*>(m);
    std::memset(p, 0, YXSMC_HEADER_SIZE);
    p[0] = chip.maker;
    p[1] = chip.device;
    // ftruncate fills the new file with zeros, while an erased page reads as 0xFF.
    std::memset(p + YXSMC_HEADER_SIZE, 0xFF, size - YXSMC_HEADER_SIZE);
    munmap(m, size);
    close(fd);
    return name;
}

TestCard::TestCard(const Chip& chip) : chip_(chip), path_(make_image(chip)) {
    if (yxsmc_open(path_.c_str()) != 0) std::abort();
    reset_layer();
}

TestCard::~TestCard() {
    sm_LPTInitDefaultValue();
    yxsmc_close();
    unlink(path_.c_str());
}

void TestCard::reset_layer() {
    smbBufPoolInit();
    sm_IOInitDefaultValue();
    sm_LPTInitDefaultValue();
}

ERR_CODE TestCard::rebuild() {
    reset_layer();
    return sm_PreLPT(0);
}

ERR_CODE TestCard::power_cycle() {
    sm_LPTInitDefaultValue();
    yxsmc_close();
    if (yxsmc_open(path_.c_str()) != 0) std::abort();
    return rebuild();
}

// With 256-byte pages a sector spans two pages, each holding 8 of its 16 redundant bytes. At 16
// pages a block, block 1, sector 2, byte 9 is page 16 + 4 + 1 = 21, so the offset is the header +
// 21 * 264 + 256 + 1.
size_t TestCard::spare_offset(unsigned pblock, unsigned sector, unsigned i) const {
    const sDEV_INFO& g = info();
    if (g.szP == 512) return YXSMC_HEADER_SIZE + ((size_t)pblock * g.PpB + sector) * 528 + 512 + i;
    const size_t page = (size_t)pblock * g.PpB + sector * 2 + (i >= 8 ? 1 : 0);
    return YXSMC_HEADER_SIZE + page * 264 + 256 + (i % 8);
}

size_t TestCard::data_offset(unsigned pblock, unsigned sector, unsigned i) const {
    const sDEV_INFO& g = info();
    if (g.szP == 512) return YXSMC_HEADER_SIZE + ((size_t)pblock * g.PpB + sector) * 528 + i;
    const size_t page = (size_t)pblock * g.PpB + sector * 2 + (i >= 256 ? 1 : 0);
    return YXSMC_HEADER_SIZE + page * 264 + (i % 256);
}

uint8_t TestCard::peek(size_t offset) const {
    uint8_t b = 0;
    const int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0 || pread(fd, &b, 1, (off_t)offset) != 1) std::abort();
    close(fd);
    return b;
}

void TestCard::poke(size_t offset, uint8_t value) const {
    const int fd = open(path_.c_str(), O_RDWR);
    if (fd < 0 || pwrite(fd, &value, 1, (off_t)offset) != 1) std::abort();
    close(fd);
}

void TestCard::write_spare(unsigned pblock, unsigned sector, const uint8_t* spare) const {
    for (unsigned i = 0; i < 16; i++) poke(spare_offset(pblock, sector, i), spare[i]);
}

// The word goes high byte first into both address fields: 0x1234 is stored as 0x12, 0x34 twice.
// The other redundant bytes become 0xFF, replacing what was there.
void TestCard::stamp_block(unsigned pblock, uint8_t status, uint16_t word) const {
    uint8_t s[16];
    std::memset(s, 0xFF, sizeof s);
    s[SPARE_BLOCK_STATUS] = status;
    s[SPARE_ADDR1] = s[SPARE_ADDR2] = (uint8_t)(word >> 8);
    s[SPARE_ADDR1 + 1] = s[SPARE_ADDR2 + 1] = (uint8_t)word;
    write_spare(pblock, 0, s);
}

std::vector<uint8_t> TestCard::spare(unsigned pblock, unsigned sector) const {
    std::vector<uint8_t> s(16);
    for (unsigned i = 0; i < 16; i++) s[i] = peek(spare_offset(pblock, sector, i));
    return s;
}

std::vector<uint8_t> pattern(uint32_t seed, size_t bytes) {
    std::vector<uint8_t> v(bytes);
    uint32_t x = seed * 2654435761u + 12345u;
    for (auto& b : v) {
        // The byte comes from bits 16 to 23 because the low bits of such a generator repeat after
        // short cycles.
        x = x * 1103515245u + 12345u;
        b = (uint8_t)(x >> 16);
    }
    return v;
}

}  // namespace storage_test
