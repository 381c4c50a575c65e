// Test support of the card file system: blank card images of every size,
// a freshly booted console with a card in the slot, and whole-file helpers
// over the application file API.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card_bytes.h"
#include "yxstdio.h"

namespace fattest {

// One capacity row: the Samsung 3.3 V device code and the page layout.
struct CardModel {
    const char* name;
    uint8_t device;
    unsigned blocks;
    unsigned pages_per_block;
    unsigned page_bytes;  // data bytes per page
};
extern const CardModel kModels[8];

// Writes a blank image (header and erased page area) of capacity row `di`
// into the temporary folder.
std::string make_blank_image(int di, const std::string& name);

// Boots a fresh library machine, puts the image in the slot and runs
// YxFatInit; with `format` the card is formatted as well.
void boot_with_card(const std::string& image, bool format);

// Whole files through the file API (absolute console paths).
ERR_CODE put_file(const std::string& path, const std::vector<uint8_t>& bytes, size_t chunk = 4096);
ERR_CODE get_file(const std::string& path, std::vector<uint8_t>& bytes);

// Names listed in a directory, in order.
std::vector<std::string> list_dir(const std::string& path);

// Bytes of the card's logical sector `s` through the block layer.
std::vector<uint8_t> read_sector(unsigned s);

// A formatted card of one size per test, removed afterwards.
class FormattedCard : public ::testing::Test {
protected:
    void SetUp() override { format(DI_4M); }
    void TearDown() override;
    void format(int di);
    std::string img_;
};

}  // namespace fattest
