// Virtual card images: the maker and model lists of a new image, creating
// one (header and erased page area), and reading what a table build of the
// block layer finds on one.
#pragma once

#include <cstddef>
#include <string>

namespace yx::card {

constexpr int kMakerCount = 2;
constexpr int kModelCount = 8;

// Maker entry ("SAMSUNG", "TOSHIBA"), in the order of the chip tables.
const char* maker_name(int maker);
// Model entry "DI_1M" .. "DI_128M"; the position is the capacity row.
std::string model_name(int model);
// Bytes of 0xFF written behind the header for a model.
std::size_t page_area_bytes(int model);

// Case-insensitive lookups; -1 when the text names no entry.
int find_maker(const std::string& text);
int find_model(const std::string& text);

// Maker and device code of the header: the 3.3 V code of the capacity.
unsigned char maker_code(int maker);
unsigned char device_code(int maker, int model);

enum class CreateResult { Ok, BadChoice, CannotOpen, WriteFailed };

// Creates the file anew: 1024-byte header, then the page area as 1024-byte
// pieces of 0xFF. A failed write leaves the partial file.
CreateResult create_image(const std::string& path, int maker, int model);
// The system's text for a result ("" for Ok).
std::string create_message(CreateResult result);

}  // namespace yx::card
