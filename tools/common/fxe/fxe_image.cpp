// Reading and scrambling the program image of an FXE file.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "fxe/fxe_builder.h"

namespace yx {

namespace {

constexpr const char* kImageCannotOpen = "AXF 파일을 열 수 없습니다";
constexpr const char* kImageNoHeader = "AXF 파일이 28바이트보다 짧아 헤더를 읽을 수 없습니다";
constexpr const char* kImageNoData = "AXF 파일의 데이터 영역 길이가 0입니다";
constexpr const char* kImageBadHeader = "AXF 파일 헤더의 코드와 데이터 길이의 합이 28바이트보다 작습니다";
constexpr const char* kImageShort = "AXF 파일이 헤더에 적힌 코드와 데이터 길이보다 짧습니다";

// Little-endian; index 2 reads bytes 8 to 11. The top byte is widened to unsigned before its
// shift, because from 0x80 up it would run into the sign bit of an int.
std::uint32_t word_at(const std::uint8_t* header, int index) {
    const std::uint8_t* p = header + 4 * index;
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}

FxeProblem image_problem(const char* text) { return {FxeField::Image, text}; }

}  // namespace

// A file that cannot be opened or has fewer than four bytes counts as not ELF. The literal is
// split because the E would otherwise be read as a further hex digit of \x7F.
bool is_elf_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char magic[4] = {};
    bool elf = std::fread(magic, 1, 4, f) == 4 && std::memcmp(magic, "\x7F" "ELF", 4) == 0;
    std::fclose(f);
    return elf;
}

// The image is emptied at the start and again on failure, so the caller gets either complete
// regions with matching lengths or nothing.
FxeProblem read_fxe_image(const std::string& path, FxeImage& image) {
    image = FxeImage{};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return image_problem(kImageCannotOpen);
    struct stat st {};
    std::uint8_t header[kFxeImageHeader];
    FxeProblem problem;
    // Opening a directory for reading can succeed, and st_size is a usable limit for regular
    // files, hence the test on the open handle.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = image_problem(kImageCannotOpen);
    } else if (std::fread(header, 1, sizeof header, f) != sizeof header) {
        problem = image_problem(kImageNoHeader);
    } else {
        // The words are unsigned; a length that wraps below zero is far
        // longer than any file and is refused as such.
        std::uint32_t lc = word_at(header, 2) - word_at(header, 1);
        // With w3 = 0x1000 and w5 = 0x1200, Ld is 0x200 (512 bytes).
        std::uint32_t ld = word_at(header, 5) - word_at(header, 3);
        // Summed in 64 bits: two huge 32-bit lengths could otherwise wrap to a small total and
        // pass the tests below.
        std::uint64_t total = std::uint64_t(lc) + ld;
        if (ld == 0) problem = image_problem(kImageNoData);
        else if (total < kFxeImageHeader) problem = image_problem(kImageBadHeader);
        else if (total > static_cast<std::uint64_t>(st.st_size)) problem = image_problem(kImageShort);
        else {
            image.lc = lc;
            image.ld = ld;
            try {
                // The total is already known to fit in the file, so a bad header cannot ask for
                // more memory than the file's own size.
                image.regions.resize(total);
            } catch (const std::bad_alloc&) {
                problem = image_problem(kImageCannotOpen);
            }
            // The regions begin with the 28 header bytes just read, so reading restarts at byte 0.
            std::rewind(f);
            if (problem.ok() && std::fread(image.regions.data(), 1, total, f) != total)
                problem = image_problem(kImageShort);
        }
    }
    std::fclose(f);
    if (!problem.ok()) image = FxeImage{};
    return problem;
}

// The output swaps the order: data first, then code. ld must be above 0, since j starts at data[0]
// and wraps when it reaches ld.
std::vector<std::uint8_t> scramble_fxe_image(const FxeImage& image) {
    const std::uint8_t* code = image.regions.data();
    const std::uint8_t* data = code + image.lc;
    std::vector<std::uint8_t> out(std::size_t(image.ld) + image.lc);
    for (std::uint32_t k = 0; k < image.ld; ++k) out[k] = static_cast<std::uint8_t>(~data[k]);
    std::uint8_t* mixed = out.data() + image.ld;
    for (std::uint32_t i = 0, j = 0; i < image.lc; ++i) {
        // The key is the source data, not the inverted copy in out. With Lc = 5 and Ld = 2 the
        // code bytes meet data bytes 0, 1, 0, 1, 0.
        mixed[i] = code[i] ^ data[j];
        if (++j == image.ld) j = 0;
    }
    return out;
}

}  // namespace yx
