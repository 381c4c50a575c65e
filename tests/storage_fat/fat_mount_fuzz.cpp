// Arbitrary partition records, boot records, FATs and directories, laid
// into the system sectors and first clusters of a formatted 1 MB card, are
// mounted, listed, read and written through the workbench file system.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scratch_file.h"
#include "yxsmc.h"
#include "yxstdio/mediafat/mediafat_internal.h"

namespace {

const char* image_path() { return yxtest::scratch_file("yx_fat_fuzz", "card.smc").c_str(); }

void write_image(const std::vector<uint8_t>& bytes) {
    // O_TRUNC drops the card left by the previous input, so no run starts from another's writes.
    const int fd = open(image_path(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) abort();
    close(fd);
}

std::vector<uint8_t> read_image() {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(image_path(), "rb");
    if (!f) abort();
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    return bytes;
}

// A freshly formatted 1 MB card with a few files and directories.
const std::vector<uint8_t>& base_image() {
    // Formats on the first call only, through the same image file, so it must finish before a
    // caller opens the card.
    static std::vector<uint8_t> base;
    if (!base.empty()) return base;
    // 1024 header bytes, then 256 blocks of 16 pages of 264 bytes, 1082368 in all; 0xFF is the
    // erased state of flash.
    std::vector<uint8_t> blank(1024 + 256 * 16 * 264, 0xFF);
    std::fill(blank.begin(), blank.begin() + 1024, 0);
    blank[0] = 0xEC;
    blank[1] = 0x6E;
    write_image(blank);
    if (yxsmc_open(image_path()) != 0) abort();
    YxFatInit();
    udword bad;
    if (smFormatVol("yx:", "", FORMAT_NORMAL, &bad) != SM_OK) abort();
    YxDirCreate("yx:\\d", 0);
    F_HANDLE h;
    // 6000 bytes take two 4096-byte clusters, so the FAT holds a linked chain to damage.
    static const uint8_t bytes[6000] = {1, 2, 3};
    if (YxFileCreate("yx:\\d\\f.bin", ALWAYS_CREATE, &h) == SM_OK) {
        YxFileWrite(h, bytes, sizeof bytes);
        YxFileClose(h);
    }
    yxsmc_close();
    base = read_image();
    return base;
}

// System sectors (partition record, boot record, both FATs, the root) and
// the first clusters of the 1 MB layout.
const unsigned kTargets[] = {0, 13, 14, 15, 16, 17, 18, 32, 33, 40, 41, 48, 56};

// A corrupt directory can point back at itself, so depth stops the recursion and the shared budget
// bounds the entries visited over the whole tree. dir must end in a backslash, because names are
// appended directly.
void walk(const std::string& dir, int depth, int& budget) {
    udword n = 0;
    if (YxDirEnumNum(dir.c_str(), &n) != SM_OK || depth > 4) return;
    if (n > 64) n = 64;
    std::vector<YXDIRENTRY> list(n + 1);
    udword got = 0;
    YxDirEnumList(dir.c_str(), 0, n, list.data(), &got);
    for (udword i = 0; i < got && budget > 0; ++i, --budget) {
        std::string name((const char*)list[i].name, strnlen((const char*)list[i].name, 16));
        if (name.empty() || name[0] == '.') continue;
        std::string path = dir + name;
        YXFILEATTR a;
        if (YxFileAttr(path.c_str(), &a) != SM_OK) continue;
        if (a.attr & ATTRIB_DIR) {
            walk(path + "\\", depth + 1, budget);
            continue;
        }
        F_HANDLE h;
        if (YxFileOpen(path.c_str(), OPEN_R, &h) != SM_OK) continue;
        uint8_t buf[4096];
        udword got_bytes = 0;
        // At most 4 * 4096 = 16384 bytes are read per file, which ends the loop on a circular
        // cluster chain.
        for (int k = 0; k < 4 && YxFileRead(h, buf, sizeof buf, &got_bytes) == SM_OK; ++k) {
        }
        YxFileClose(h);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    data++;
    size--;
    write_image(base_image());
    if (yxsmc_open(image_path()) != 0) abort();
    YxFatInit();
    // Lay the input over the chosen sectors, 512 bytes each.
    const sDEV_INFO* dev = nullptr;
    if (smlGetDeviceInfo(0, &dev) == SM_OK) {
        for (size_t k = 0; k * 512 < size && k < sizeof kTargets / sizeof kTargets[0]; ++k) {
            // mode turns the starting point: with mode 3 the first piece goes to sector 15 and the
            // eleventh wraps to sector 0.
            const unsigned s = kTargets[(k + mode) % (sizeof kTargets / sizeof kTargets[0])];
            // With 1200 bytes after the mode byte the pieces are 512, 512 and 176; a short last
            // piece leaves the rest of its sector as it was.
            const size_t n = size - k * 512 < 512 ? size - k * 512 : 512;
            smcUpdateBlock(0, s / dev->SpB, (s % dev->SpB) * 512, data + k * 512, (udword)n);
        }
    }
    YxFatInit();
    int budget = 200;
    walk("yx:\\", 0, budget);
    sVOL_INFO v;
    smGetVolInfo("yx:", &v);
    if (mode & 1) {
        static const uint8_t bytes[3000] = {7};
        F_HANDLE h;
        if (YxFileCreate("yx:\\d\\fz.bin", ALWAYS_CREATE, &h) == SM_OK) {
            YxFileWrite(h, bytes, sizeof bytes);
            YxFileClose(h);
        }
        YxDirCreate("yx:\\fzd", 0);
        YxDirRemove("yx:\\d", ALWAYS_DELETE);
        YxFileRemove("yx:\\d\\f.bin");
    }
    // Repair comes last, so mode 3 runs it after the writes and removals above have been tried.
    if (mode & 2) YxRcoverFAT();
    yxsmc_close();
    return 0;
}
