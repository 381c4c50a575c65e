/*
 * Identifies the chip of a card image from its two id bytes, checks that the file is long enough
 * for that chip, and has the block layer take a census of it as drive 0. The image and the block
 * layer's tables are global state, so one image is examined at a time and each path after a
 * successful open closes it again. The order matters: the id selects the geometry row, the
 * geometry gives the required size, and the census runs only once that size is met.
 */
#include "card/card_census.h"

#include <sys/stat.h>

#include <cstdio>

#include "yxsmc.h"

namespace yx::card {

namespace {

// Indexed directly by result code, so the order must follow the ERR_CODE values. The array bound
// rejects surplus names at compile time, but a missing one would leave a null pointer at the end.
const char* const kErrNames[ERR_CODE_COUNT] = {
    "SM_OK", "ERR_FLASH_STATUS", "ERR_CARD_NOT_DETECTED", "ERR_CARD_CHANGED", "ERR_NOT_ERASED",
    "ERR_NOT_FORMATTED", "ERR_INVALID_MBR", "ERR_INVALID_PBR", "ERR_INVALID_FAT", "ERR_INVALID_NAME",
    "ERR_INVALID_HANDLE", "ERR_INVALID_PARAM", "ERR_NO_EMPTY_BLOCK", "ERR_INVALID_BLOCK", "ERR_ECC",
    "ERR_ECC_CORRECTABLE", "ERR_FILE_OPENED", "ERR_FILE_EXIST", "ERR_DIR_NOT_EMPTY", "ERR_EOF",
    "ERR_FILE_NOT_OPENED", "ERR_FILE_NOT_EXIST", "ERR_NO_LONG_NAME", "ERR_NOT_FOUND", "ERR_INCORRECT_FAT",
    "ERR_ROOT_DIR", "ERR_LOCKED", "ERR_NOT_PERMITTED", "ERR_OUT_OF_MEMORY", "ERR_OUT_OF_ROOT_ENTRY",
    "ERR_NO_MORE_ENTRY", "ERR_SM_TIMEOUT", "ERR_SYSTEM_PARAMETER", "ERR_INTERNAL",
    "ERR_FILE_NAME_LEN_TOO_LONG", "ERR_NO_EMPTY_CLUSTER", "ERR_INVALID_R_PATH", "ERR_ID_NOT_FOUND",
    "ERR_ID_INVALID", "ERR_NOT_INITIALIZED",
};

// The mask keeps the result at two digits: 5 gives "0x05".
std::string hex_byte(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v & 0xFF);
    return text;
}

// Forgets everything the block layer knew of the previous card.
void reset_block_layer() {
    smbBufPoolInit();
    sm_IOInitDefaultValue();
    sm_LPTInitDefaultValue();
}

}  // namespace

// The range check keeps codes outside the table, negative ones included, from indexing past it.
const char* err_name(int code) {
    if (code < 0 || code >= ERR_CODE_COUNT) return "ERR_UNKNOWN";
    return kErrNames[code];
}

bool read_image_info(const std::string& path, ImageInfo& info, std::string& error) {
    // Cleared first so nothing from an earlier image survives; a later failure still leaves the
    // fields filled up to that point.
    info = ImageInfo();
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": 파일을 찾을 수 없습니다";
        return false;
    }
    if (yxsmc_open_readonly(path.c_str()) != 0) {
        error = path + ": 파일을 열 수 없습니다";
        return false;
    }
    info.file_size = yxsmc_image_size();
    unsigned char id[2];
    yxsmc_header_id(id);
    info.maker_code = id[0];
    info.device_code = id[1];
    udword mi = 0, di = 0;
    // The size is tested first, since a file under two bytes cannot hold both id bytes.
    if (info.file_size < 2 || sm_LookupDevice(id[0], id[1], &mi, &di) != SM_OK) {
        yxsmc_close();
        error = path + ": unknown maker or device code " + hex_byte(id[0]) + " " + hex_byte(id[1]) +
                " (ERR_CARD_NOT_DETECTED)";
        return false;
    }
    info.maker = (int)mi;
    info.device = (int)di;
    info.geometry = s_devInfo[di];
    info.page_size = info.geometry.szP;
    // Header plus blocks times pages per block times the stored length of a page. The cast comes
    // before the multiplications so that they are done in size_t.
    info.chip_bytes = YXSMC_HEADER_SIZE + (std::size_t)info.geometry.PBpV * info.geometry.PpB *
                                              yxsmc_page_stride(info.page_size);
    // Only a shorter file is refused; extra bytes after the last page are accepted.
    if (info.file_size < info.chip_bytes) {
        yxsmc_close();
        error = path + ": short image: " + std::to_string(info.file_size) + " bytes, the chip needs " +
                std::to_string(info.chip_bytes);
        return false;
    }
    // Without this the census could work from tables left by a previously opened card.
    reset_block_layer();
    const ERR_CODE err = sm_LPTCensus(0, &info.census);
    // Dropped before the result is tested, so a failed build leaves no tables behind either.
    sm_LPTInitDefaultValue();
    yxsmc_close();
    if (err != SM_OK) {
        error = path + ": table build failed: " + err_name(err);
        return false;
    }
    return true;
}

}  // namespace yx::card
