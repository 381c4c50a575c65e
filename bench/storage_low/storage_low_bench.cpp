// Lower storage layers against their physical limits: the ECC of a
// 256-byte half against memcpy of the same bytes, and a whole sector
// written and read back through the chip driver and the flash emulation
// against pwrite/pread of the same 528-byte pages on the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "yxsmc.h"
#include "yxstdio/media_internal.h"

namespace {

std::vector<ubyte> half_data() {
    std::vector<ubyte> d(ECC_DATA_SIZE);
    for (size_t i = 0; i < d.size(); i++) d[i] = (ubyte)(i * 131 + 7);
    return d;
}

void BM_Memcpy256(benchmark::State& state) {
    std::vector<ubyte> src = half_data(), dst(ECC_DATA_SIZE);
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.data());
        std::memcpy(dst.data(), src.data(), ECC_DATA_SIZE);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * ECC_DATA_SIZE);
}
BENCHMARK(BM_Memcpy256);

void BM_EccEncode256(benchmark::State& state) {
    std::vector<ubyte> src = half_data();
    ubyte ecc[ECC_SIZE];
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.data());
        sm_ECCEncode(src.data(), ecc);
        benchmark::DoNotOptimize(ecc);
    }
    state.SetBytesProcessed(state.iterations() * ECC_DATA_SIZE);
}
BENCHMARK(BM_EccEncode256);

void BM_EccDecode256(benchmark::State& state) {
    std::vector<ubyte> src = half_data();
    ubyte ecc[ECC_SIZE];
    sm_ECCEncode(src.data(), ecc);
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.data());
        benchmark::DoNotOptimize(sm_ECCDecode(src.data(), ecc));
    }
    state.SetBytesProcessed(state.iterations() * ECC_DATA_SIZE);
}
BENCHMARK(BM_EccDecode256);

// A 16 MB image (1024 blocks of 32 pages of 528 bytes) in the temp folder.
struct Image {
    std::string path;
    size_t pages = 1024 * 32;
    Image() {
        char name[] = "/tmp/yx_storage_bench_XXXXXX";
        const int fd = mkstemp(name);
        std::vector<ubyte> bytes(1024 + pages * 528, 0xFF);
        std::memset(bytes.data(), 0, 1024);
        bytes[0] = 0xEC;
        bytes[1] = 0x73;
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) std::abort();
        close(fd);
        path = name;
    }
    ~Image() { unlink(path.c_str()); }
};

void BM_SectorWriteReadDriver(benchmark::State& state) {
    Image img;
    if (yxsmc_open(img.path.c_str()) != 0) std::abort();
    sm_IOInitDefaultValue();
    std::vector<ubyte> data = half_data(), back(512), spare(16, 0xFF), spare_back(16);
    data.resize(512, 0x5A);
    udword sector = 0;
    for (auto _ : state) {
        smpFlashWriteSector(0, sector, data.data(), spare.data());
        smpFlashReadSector(0, sector, back.data());
        smpFlashReadSectorSpare(0, sector, spare_back.data());
        benchmark::DoNotOptimize(back.data());
        sector = (sector + 1) % img.pages;
    }
    yxsmc_close();
    state.SetBytesProcessed(state.iterations() * 2 * 528);
}
BENCHMARK(BM_SectorWriteReadDriver);

void BM_SectorWriteReadPwrite(benchmark::State& state) {
    Image img;
    const int fd = open(img.path.c_str(), O_RDWR);
    std::vector<ubyte> page(528, 0x5A), back(528);
    size_t p = 0;
    for (auto _ : state) {
        const off_t off = (off_t)(1024 + p * 528);
        if (pwrite(fd, page.data(), 528, off) != 528) std::abort();
        if (pread(fd, back.data(), 528, off) != 528) std::abort();
        benchmark::DoNotOptimize(back.data());
        p = (p + 1) % img.pages;
    }
    close(fd);
    state.SetBytesProcessed(state.iterations() * 2 * 528);
}
BENCHMARK(BM_SectorWriteReadPwrite);

}  // namespace

BENCHMARK_MAIN();
