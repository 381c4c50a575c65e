// A virtual card for the block layer tests: an image file of a chosen
// chip, opened in the flash emulation, with the block layer reset, and
// direct access to the file's bytes to lay out or inspect what a card holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "yxsmc.h"
#include "yxstdio/media_internal.h"

namespace storage_test {

// Identification codes of a few chips.
struct Chip {
    uint8_t maker;
    uint8_t device;
    int device_index;
};
constexpr Chip kDI_1M{0xEC, 0x6E, DI_1M};
constexpr Chip kDI_2M{0xEC, 0xEA, DI_2M};
constexpr Chip kDI_4M{0xEC, 0xE3, DI_4M};
constexpr Chip kDI_16M{0xEC, 0x73, DI_16M};
constexpr Chip kDI_32M{0xEC, 0x75, DI_32M};
constexpr Chip kDI_64M{0xEC, 0x76, DI_64M};

// Writes an erased image of exactly the chip's size.
std::string make_image(const Chip& chip);

class TestCard {
public:
    explicit TestCard(const Chip& chip);
    ~TestCard();
    TestCard(const TestCard&) = delete;
    TestCard& operator=(const TestCard&) = delete;

    const sDEV_INFO& info() const { return s_devInfo[chip_.device_index]; }
    const std::string& path() const { return path_; }

    // Forgets the tables and the identification, as after smInit.
    void reset_layer();
    // Rebuilds the tables from the card.
    ERR_CODE rebuild();
    // Closes and reopens the image (a power cycle), then rebuilds.
    ERR_CODE power_cycle();

    // File offset of redundant byte `i` (0..15) of a sector of a block.
    size_t spare_offset(unsigned pblock, unsigned sector, unsigned i) const;
    // File offset of data byte `i` (0..511) of a sector of a block.
    size_t data_offset(unsigned pblock, unsigned sector, unsigned i) const;
    uint8_t peek(size_t offset) const;
    void poke(size_t offset, uint8_t value) const;
    // Lays a redundant area (16 bytes) into a sector.
    void write_spare(unsigned pblock, unsigned sector, const uint8_t* spare) const;
    // Gives a block a status byte and address word in its first sector.
    void stamp_block(unsigned pblock, uint8_t status, uint16_t word) const;
    std::vector<uint8_t> spare(unsigned pblock, unsigned sector) const;

private:
    Chip chip_;
    std::string path_;
};

// Deterministic bytes for a seed.
std::vector<uint8_t> pattern(uint32_t seed, size_t bytes);

}  // namespace storage_test
