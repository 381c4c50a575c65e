// Arbitrary card contents (header, redundant areas, sector data) fed to the
// table build, the dual-mapping repair, reads and the physical format.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scratch_file.h"
#include "yxsmc.h"
#include "yxstdio/media_internal.h"

namespace {

const char* image_path() { return yxtest::scratch_file("yx_image_fuzz", "card.smc").c_str(); }

// Small chips only, so every run stays quick; other codes test refusal.
const uint8_t kDevices[] = {0x6E, 0xEA, 0xE3, 0x00, 0x42};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t maker = (data[0] & 1) ? 0x98 : 0xEC;
    const uint8_t device = kDevices[data[1] % sizeof kDevices];
    const uint8_t mode = data[2];
    data += 3;
    size -= 3;

    udword mi = 0, di = DI_1M;
    const bool known = sm_LookupDevice(maker, device, &mi, &di) == SM_OK;
    const sDEV_INFO& g = s_devInfo[known ? di : DI_1M];
    const size_t stride = g.szP == 256 ? 264 : 528;
    const size_t blocks = g.PBpV, block_bytes = g.PpB * stride;
    std::vector<uint8_t> image(1024 + blocks * block_bytes, 0xFF);
    memset(image.data(), 0, 1024);
    image[0] = maker;
    image[1] = device;
    // The input overlays the first pages of the blocks, redundant bytes and
    // data alike, block after block.
    for (size_t i = 0; i < size; i++) {
        const size_t block = (i / (2 * stride)) % blocks;
        image[1024 + block * block_bytes + i % (2 * stride)] = data[i];
    }
    if (mode & 0x80) image.resize(1024 + (size % blocks) * block_bytes);  // a short image

    const int fd = open(image_path(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, image.data(), image.size()) != (ssize_t)image.size()) abort();
    close(fd);
    if (yxsmc_open(image_path()) != 0) abort();
    smbBufPoolInit();
    sm_IOInitDefaultValue();
    sm_LPTInitDefaultValue();

    sBLOCK_CENSUS census;
    if (sm_LPTCensus(0, &census) == SM_OK) {
        YxDualMappingChk(0);
        std::vector<uint8_t> buf(g.SpB * 512);
        for (udword lb = 0; lb < 8; lb++) smlReadBlock(0, lb, (lb * 37) % 512, buf.data(), buf.size() - 512);
        if (mode & 1) {
            udword bad = 0;
            smlFormatVol(0, (mode >> 1) & 1 ? LPT_FORMAT_RESCUE : LPT_FORMAT_NORMAL, &bad);
            udword changed = 0;
            if (smlGetNewSpecifiedBlock(0, 0, &changed) == SM_OK) smlWriteBlock(0, 0, 0, buf.data(), 512);
        }
    }
    sm_LPTInitDefaultValue();
    yxsmc_close();
    return 0;
}
