/*
 * Produces repeatable test bytes from a seed, moves whole files between host disk and memory, and
 * joins strings.
 */
#include "card_bytes.h"

#include <fstream>
#include <iterator>

namespace fattest {

std::vector<uint8_t> pattern(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Low bits of a generator modulo a power of two repeat quickly, so bits 16 to 23 are used.
        v[i] = (uint8_t)(x >> 16);
    }
    return v;
}

std::vector<uint8_t> read_host_file(const std::string& path) {
    // A path that does not open yields an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_host_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

std::string cat(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) s += p;
    return s;
}

}  // namespace fattest
