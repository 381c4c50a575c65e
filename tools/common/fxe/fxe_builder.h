// FXE program files: a plain ARM memory image, scrambled, with a 32 x 32
// icon of column words and three short texts.
//
//   0     "fxe "               4     file size (1124 + Lc + Ld)
//   8     1108 (4 + 80 + I)    12    title (32)   44 author (32)
//   76    reserved (16)        92    icon, I = 1024 bytes of column words
//   1116  Lc                   1120  Ld
//   1124  data region, every byte inverted
//   1124 + Ld  code region, byte i XOR data byte (i mod Ld) before inversion
//
// The image's first 28 bytes are seven little-endian words w0..w6;
// Lc = w2 - w1 and Ld = w5 - w3. The first Lc bytes of the file are the
// code region (header words included), the next Ld bytes the data region;
// bytes after them are not taken.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/bmp_image.h"

namespace yx {

inline constexpr int kFxeIconSize = 32;
inline constexpr std::uint32_t kFxeIconBytes = 1024;
inline constexpr std::uint32_t kFxeHeaderSection = 4 + 80 + kFxeIconBytes;
inline constexpr std::uint32_t kFxeFixedSize = 1124;  // file size without the regions
inline constexpr std::size_t kFxeTitleMax = 31;       // console bytes
inline constexpr std::size_t kFxeAuthorMax = 31;
inline constexpr std::size_t kFxeReservedMax = 15;
inline constexpr std::size_t kFxeImageHeader = 28;

// The field a refusal points at (the dialog moves the focus there).
enum class FxeField { None, Image, Icon, Title, Author, Reserved, Target };

struct FxeProblem {
    FxeField field = FxeField::None;
    std::string message;  // Korean text, shown with the caption "오류"
    bool ok() const { return field == FxeField::None; }
};

// The icon: an 8-bit BMP of exactly 32 x 32, kept with its own palette
// indices (no remapping).
class FxeIcon {
public:
    // Drops any previous icon and loads the picture; the message of a
    // failure is the one the dialog shows.
    FxeProblem load(const std::string& path);
    void clear() { bmp_.reset(); }
    bool loaded() const { return bmp_ != nullptr; }
    const BmpImage* bmp() const { return bmp_.get(); }

private:
    std::unique_ptr<BmpImage> bmp_;
};

// The program image, read whole and checked: an empty data region, a
// header giving Lc + Ld below 28, or a file shorter than Lc + Ld cannot be
// scrambled and is refused.
struct FxeImage {
    std::uint32_t lc = 0;
    std::uint32_t ld = 0;
    std::vector<std::uint8_t> regions;  // Lc + Ld bytes: code, then data
};
FxeProblem read_fxe_image(const std::string& path, FxeImage& image);

// An ELF file is almost certainly not the plain memory image the user
// meant; the front ends warn about it.
bool is_elf_file(const std::string& path);
inline constexpr const char* kFxeElfWarning =
    "ELF 형식의 파일입니다. FXE에는 ELF가 아닌 메모리 이미지(BIN) 파일을 넣어야 합니다";

// Data region inverted, then the code region mixed with the data region
// (before inversion) by exclusive or: Ld + Lc bytes. Needs ld > 0.
std::vector<std::uint8_t> scramble_fxe_image(const FxeImage& image);

// What an export takes: the dialog's five edits and the loaded icon.
struct FxeRequest {
    std::string image_path;
    std::string icon_path;
    const FxeIcon* icon = nullptr;
    std::string title;
    std::string author;
    std::string reserved;
};

// The export's checks in the dialog's order: image file, icon file, icon
// loaded, then the trimmed title (1 to 31 bytes), author (up to 31) and
// reserved text (up to 15), counted in console bytes.
FxeProblem check_fxe_request(const FxeRequest& request);

// The whole FXE file. The texts are trimmed and converted to the console's
// encoding; icon must be a loaded 32 x 32 icon.
std::vector<std::uint8_t> build_fxe(const FxeRequest& request, const FxeImage& image);

// Checks the request, reads the image anew, and writes target. The file
// appears only when written whole (written under a temporary name and
// renamed), replacing any file of that name.
FxeProblem write_fxe(const std::string& target, const FxeRequest& request);

}  // namespace yx
