// Byte helpers shared by the console-build and workbench card tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace fattest {

// Deterministic test bytes.
std::vector<uint8_t> pattern(size_t n, unsigned seed);
std::vector<uint8_t> read_host_file(const std::string& path);
void write_host_file(const std::string& path, const std::vector<uint8_t>& bytes);
// The parts joined into one string.
std::string cat(std::initializer_list<std::string> parts);

}  // namespace fattest
