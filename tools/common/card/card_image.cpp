/*
 * Writes blank card images and translates between maker or model numbers and their names and id
 * codes. An image is one 1024-byte piece that starts with the two id codes and is otherwise zero,
 * followed by a page area filled with 0xFF, the erased state of flash. A model number is the
 * common index into the size tables here and the device code table, so their rows must stay in the
 * same order.
 */
#include "card/card_image.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "yxsmc.h"
#include "yxstdio/media_internal.h"

namespace yx::card {

namespace {

constexpr int kModelMegabytes[kModelCount] = {1, 2, 4, 8, 16, 32, 64, 128};
// Page area written for each model, in MiB: it covers every page of the chip.
constexpr int kPageAreaMiB[kModelCount] = {2, 3, 5, 9, 17, 34, 66, 134};
constexpr std::size_t kPiece = 1024;

}  // namespace

const char* maker_name(int maker) {
    return maker == MI_TOSHIBA ? "TOSHIBA" : "SAMSUNG";
}

// The index is not checked, so callers pass 0 to kModelCount - 1; model 3 gives "DI_8M".
std::string model_name(int model) {
    char text[16];
    std::snprintf(text, sizeof text, "DI_%dM", kModelMegabytes[model]);
    return text;
}

// Model 0 gives 2 * 1024 * 1024 = 2097152 bytes.
std::size_t page_area_bytes(int model) {
    return (std::size_t)kPageAreaMiB[model] * 1024 * 1024;
}

// Ignores case; the -1 for an unknown name is a value create_image() answers with BadChoice.
int find_maker(const std::string& text) {
    for (int m = 0; m < kMakerCount; m++)
        if (strcasecmp(text.c_str(), maker_name(m)) == 0) return m;
    return -1;
}

int find_model(const std::string& text) {
    for (int m = 0; m < kModelCount; m++)
        if (strcasecmp(text.c_str(), model_name(m).c_str()) == 0) return m;
    return -1;
}

unsigned char maker_code(int maker) {
    return g_mCode[maker];
}

unsigned char device_code(int maker, int model) {
    return g_dCode[maker][model][VI_3_3];
}

CreateResult create_image(const std::string& path, int maker, int model) {
    // Tested before fopen, because mode "wb" would already have emptied an existing file.
    if (maker < 0 || maker >= kMakerCount || model < 0 || model >= kModelCount) return CreateResult::BadChoice;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return CreateResult::CannotOpen;
    unsigned char piece[kPiece];
    std::memset(piece, 0, sizeof piece);
    piece[0] = maker_code(maker);
    piece[1] = device_code(maker, model);
    bool ok = std::fwrite(piece, 1, kPiece, f) == kPiece;
    std::memset(piece, 0xFF, sizeof piece);
    // The area is a whole number of MiB and so a multiple of kPiece; the unsigned counter
    // therefore lands exactly on 0 and cannot wrap.
    for (std::size_t left = page_area_bytes(model); ok && left > 0; left -= kPiece)
        ok = std::fwrite(piece, 1, kPiece, f) == kPiece;
    // fclose flushes the buffered rest, so a full disk may only show up here.
    if (std::fclose(f) != 0) ok = false;
    return ok ? CreateResult::Ok : CreateResult::WriteFailed;
}

std::string create_message(CreateResult result) {
    switch (result) {
    case CreateResult::Ok:
        return "";
    case CreateResult::BadChoice:
        return "제작사 및 모델을 꼭 선택해 주세요";
    case CreateResult::CannotOpen:
        return "파일을 열 수 없었습니다";
    case CreateResult::WriteFailed:
        return "파일 쓰기 오류";
    }
    return "";
}

}  // namespace yx::card
