// Lower storage layers against their physical limits.
//
// ECC: encode and decode of 1024 halves (256 KiB) per iteration against one
// memcpy of the same 256 KiB, so that each timed iteration is long enough
// for a stable ratio. Sectors: a whole sector written and read back through
// the chip driver and the flash emulation against memcpy of the same
// 528-byte pages into and out of the same mapped image, which is all the
// emulation has to do at best.
//
// Every benchmark checks what it produced (the ECC against a bit-by-bit
// reference, the sectors read back against what was written) and reports
// an error instead of a time when it differs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "yxsmc.h"
#include "yxstdio/media_internal.h"

namespace {

constexpr size_t kHalves = 1024;
constexpr size_t kBytes = kHalves * ECC_DATA_SIZE;

std::vector<ubyte> pattern(size_t n) {
    std::vector<ubyte> d(n);
    unsigned x = 12345;
    for (auto& b : d) b = (ubyte)((x = x * 1103515245u + 12345u) >> 16);
    return d;
}

// The code of one half computed bit by bit from its definition: line
// parities over byte indices, column parities over bit positions, stored
// inverted.
void reference_ecc(const ubyte* p, ubyte* ecc) {
    unsigned lp[16] = {}, cp[6] = {};
    for (unsigned i = 0; i < ECC_DATA_SIZE; i++) {
        const unsigned par = (unsigned)__builtin_parity(p[i]);
        for (unsigned k = 0; k < 8; k++) lp[2 * k + ((i >> k) & 1)] ^= par;
        for (unsigned b = 0; b < 8; b++) {
            const unsigned bit = (p[i] >> b) & 1;
            for (unsigned k = 0; k < 3; k++) cp[2 * k + ((b >> k) & 1)] ^= bit;
        }
    }
    unsigned l = 0, c = 0;
    for (unsigned k = 0; k < 16; k++) l |= lp[k] << k;
    for (unsigned k = 0; k < 6; k++) c |= cp[k] << k;
    ecc[0] = (ubyte)~l;
    ecc[1] = (ubyte)~(l >> 8);
    ecc[2] = (ubyte)~(c << 2);
}

std::vector<ubyte> reference_codes(const std::vector<ubyte>& data) {
    std::vector<ubyte> codes(kHalves * ECC_SIZE);
    for (size_t h = 0; h < kHalves; h++) reference_ecc(&data[h * ECC_DATA_SIZE], &codes[h * ECC_SIZE]);
    return codes;
}

void BM_Memcpy256K(benchmark::State& state) {
    std::vector<ubyte> src = pattern(kBytes), dst(kBytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.data());
        std::memcpy(dst.data(), src.data(), kBytes);
        benchmark::ClobberMemory();
    }
    if (dst != src) state.SkipWithError("memcpy copied other bytes");
    state.SetBytesProcessed((int64_t)(state.iterations() * kBytes));
}
BENCHMARK(BM_Memcpy256K);

void BM_EccEncode256K(benchmark::State& state) {
    const std::vector<ubyte> src = pattern(kBytes);
    std::vector<ubyte> codes(kHalves * ECC_SIZE);
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.data());
        for (size_t h = 0; h < kHalves; h++) sm_ECCEncode(&src[h * ECC_DATA_SIZE], &codes[h * ECC_SIZE]);
        benchmark::ClobberMemory();
    }
    if (codes != reference_codes(src)) state.SkipWithError("encoder differs from the reference code");
    state.SetBytesProcessed((int64_t)(state.iterations() * kBytes));
}
BENCHMARK(BM_EccEncode256K);

void BM_EccDecode256K(benchmark::State& state) {
    std::vector<ubyte> data = pattern(kBytes);
    const std::vector<ubyte> codes = reference_codes(data);
    bool clean = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(data.data());
        for (size_t h = 0; h < kHalves; h++)
            clean &= sm_ECCDecode(&data[h * ECC_DATA_SIZE], &codes[h * ECC_SIZE]) == SM_OK;
        benchmark::ClobberMemory();
    }
    if (!clean || data != pattern(kBytes)) state.SkipWithError("decoder found errors in clean halves");
    state.SetBytesProcessed((int64_t)(state.iterations() * kBytes));
}
BENCHMARK(BM_EccDecode256K);

// A 16 MB image (1024 blocks of 32 pages of 528 bytes) in TMPDIR.
struct Image {
    static constexpr size_t kPages = 1024 * 32;
    std::string path;
    Image() {
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir && *dir ? dir : "/tmp") + "/yx_storage_bench_XXXXXX";
        const int fd = mkstemp(path.data());
        std::vector<ubyte> bytes(1024 + kPages * 528, 0xFF);
        std::memset(bytes.data(), 0, 1024);
        bytes[0] = 0xEC;
        bytes[1] = 0x73;
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) std::abort();
        close(fd);
    }
    ~Image() { unlink(path.c_str()); }
};

void BM_SectorWriteReadDriver(benchmark::State& state) {
    Image img;
    if (yxsmc_open(img.path.c_str()) != 0) std::abort();
    sm_IOInitDefaultValue();
    std::vector<ubyte> data = pattern(512), back(512), spare(16, 0xFF), spare_back(16);
    udword sector = 0;
    bool same = true;
    for (auto _ : state) {
        smpFlashWriteSector(0, sector, data.data(), spare.data());
        smpFlashReadSector(0, sector, back.data());
        smpFlashReadSectorSpare(0, sector, spare_back.data());
        benchmark::DoNotOptimize(back.data());
        same &= back == data;
        sector = (sector + 1) % Image::kPages;
    }
    yxsmc_close();
    if (!same) state.SkipWithError("a sector read back differs from what was written");
    state.SetBytesProcessed((int64_t)(state.iterations() * 2 * 528));
}
BENCHMARK(BM_SectorWriteReadDriver);

// The limit: the same pages copied into the shared mapping of the same
// image and back out.
void BM_SectorWriteReadMapping(benchmark::State& state) {
    Image img;
    const int fd = open(img.path.c_str(), O_RDWR);
    const size_t size = 1024 + Image::kPages * 528;
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (fd < 0 || m == MAP_FAILED) std::abort();
    ubyte* map = static_cast<ubyte*>(m);
    std::vector<ubyte> page = pattern(528), back(528);
    size_t p = 0;
    bool same = true;
    for (auto _ : state) {
        ubyte* at = map + 1024 + p * 528;
        std::memcpy(at, page.data(), 528);
        benchmark::ClobberMemory();
        std::memcpy(back.data(), at, 528);
        benchmark::DoNotOptimize(back.data());
        same &= back == page;
        p = (p + 1) % Image::kPages;
    }
    munmap(m, size);
    close(fd);
    if (!same) state.SkipWithError("a page read back differs from what was written");
    state.SetBytesProcessed((int64_t)(state.iterations() * 2 * 528));
}
BENCHMARK(BM_SectorWriteReadMapping);

}  // namespace

BENCHMARK_MAIN();
