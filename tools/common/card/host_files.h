// PC files that the card utility stores on a card or takes from one, read
// and written whole in one go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yx::card {

// Reads all of a regular file; false when it cannot be opened or read.
bool read_host_file(const std::string& path, std::vector<uint8_t>& bytes);

// Writes `bytes` as `path` through a temporary file renamed over it, so a
// failed write leaves an existing file whole; false on any failure.
bool write_host_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace yx::card
