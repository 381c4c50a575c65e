// Message texts of the picture readers, shared by both of them.
#pragma once

namespace yx::image_text {

// A printf format whose single %s takes the picture's path. BmpImage::open_checked() prints it
// into a 1024-byte buffer, so a very long path is cut.
inline constexpr const char* kBmpCannotOpen = "%s \n파일을 열지 못했습니다";
inline constexpr const char* kNotFound = "파일을 찾을 수 없습니다";
inline constexpr const char* kBmpReadError = "파일을 여는 중 오류가 발생했습니다";
inline constexpr const char* kNotBmp = "BMP 파일이 아닙니다";
// Also serves as a signal: FxeIcon::load() compares error_text() with this text to tell a refused
// bit depth from other read errors, so no other BMP failure may use the same wording.
inline constexpr const char* kNot8BitBmp = "8bit 비트맵이 아닙니다";
inline constexpr const char* kNoBitmapInfo = "비트맵 정보를 읽어들이지 않았습니다";
inline constexpr const char* kBmpInfoHeaderSize = "BMP 정보 헤더의 크기가 40바이트가 아닙니다";
inline constexpr const char* kBmpTopDown = "위에서 아래로 저장된 BMP(음수 높이)는 지원하지 않습니다";
// compression_text() appends the method and bit count in parentheses, so this has to read well as
// the start of a longer message.
inline constexpr const char* kBmpCompressed = "압축된 BMP 파일은 지원하지 않습니다";
inline constexpr const char* kOutOfMemory = "Out of memory!!";

inline constexpr const char* kPcxCannotOpen = "파일을 열 수 없습니다";
inline constexpr const char* kPcxShortHeader = "PCX 헤더를 읽을 수 없읍니다";
inline constexpr const char* kNotPcx = "PCX 파일이 아닙니다";
inline constexpr const char* kPcxPlanes = "8-bit, 24-bit 가 아닌 PCX 파일입니다";
inline constexpr const char* kNot8BitPcx = "8bit PCX 파일이 아닙니다";
inline constexpr const char* kPcxBadSize = "PCX 그림의 크기가 올바르지 않습니다";
inline constexpr const char* kPcxEndsEarly = "PCX 데이터가 중간에 끝났습니다";
inline constexpr const char* kPcxNoPalette = "PCX 팔레트를 읽을 수 없습니다";

}  // namespace yx::image_text
