// One 8 MiB file written and read back, and 200 files of 1 KiB put into one
// directory: through the workbench file system on a 64 MB virtual card,
// and through mcopy on a FAT16 image of the same size made by mkfs.fat.
// The "rewrites" counter is the logical-block rewrites per 1 KiB file.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "card/card_image.h"
#include "card/card_volume.h"
#include "yxstdio/mediafat/mediafat_internal.h"

namespace {

// Scratch files go to TMPDIR as bench/run.sh promises; without it to
// memory (/dev/shm), so the disk's speed stays out of the figures.
std::string temp(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/yxbench_" + std::to_string(::getpid()) + "_" + name;
}

std::vector<uint8_t> bytes(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = (uint8_t)(i * 31 + seed + (i >> 9));
    return v;
}

std::string small_name(int i) { return std::string("f").append(std::to_string(i)).append(".bin"); }

void write_file(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream(path, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
}

// Runs a command line joined from its words.
void sh(std::initializer_list<std::string> words) {
    std::string cmd = "MTOOLS_SKIP_CHECK=1";
    for (const std::string& w : words) cmd.append(" ").append(w);
    cmd.append(" >/dev/null 2>&1");
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
}

// A formatted 64 MB card, opened through the card engine.
struct Card {
    std::string image = temp("card.smc");
    yx::card::CardVolume vol;
    Card() {
        yx::card::create_image(image, 0, DI_64M);
        std::string error;
        vol.open(image, error);
        unsigned bad;
        vol.format("", false, bad);
    }
    ~Card() {
        vol.close();
        std::remove(image.c_str());
    }
};

// The peer: a FAT16 image of the same size.
struct Peer {
    std::string image = temp("peer.img");
    Peer() { sh({"mkfs.fat -F 16 -C", image, "65536"}); }
    ~Peer() { std::remove(image.c_str()); }
};

const size_t kLarge = 8u << 20;

void BM_LargeFile_Yx(benchmark::State& state) {
    Card card;
    const std::vector<uint8_t> data = bytes(kLarge, 1);
    std::vector<uint8_t> back;
    for (auto _ : state) {
        card.vol.put("yx:\\", "big.bin", data);
        card.vol.get("yx:\\big.bin", back);
        state.PauseTiming();
        if (back != data) state.SkipWithError("read back differs");
        card.vol.remove_file("yx:\\big.bin");
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kLarge * 2);
}

void BM_LargeFile_Mcopy(benchmark::State& state) {
    Peer peer;
    const std::string in = temp("big.bin"), out = temp("big.out");
    write_file(in, bytes(kLarge, 1));
    for (auto _ : state) {
        sh({"mcopy -o -i", peer.image, in, "::/BIG.BIN"});
        sh({"mcopy -o -n -i", peer.image, "::/BIG.BIN", out});
        state.PauseTiming();
        sh({"mdel -i", peer.image, "::/BIG.BIN"});
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kLarge * 2);
    std::remove(in.c_str());
    std::remove(out.c_str());
}

const int kSmall = 200;

void BM_SmallFiles_Yx(benchmark::State& state) {
    Card card;
    const std::vector<uint8_t> data = bytes(1024, 2);
    udword rewrites = 0;
    for (auto _ : state) {
        state.PauseTiming();
        card.vol.make_dir("yx:\\many");
        const udword before = sm_BlockRewriteCount();
        state.ResumeTiming();
        for (int i = 0; i < kSmall; ++i) card.vol.put("yx:\\many", small_name(i), data);
        state.PauseTiming();
        rewrites = sm_BlockRewriteCount() - before;
        card.vol.remove_dir("yx:\\many");
        state.ResumeTiming();
    }
    state.counters["rewrites"] = (double)rewrites / kSmall;
}

void BM_SmallFiles_Mcopy(benchmark::State& state) {
    Peer peer;
    // The host files carry the 8.3 names the card side stores, in upper
    // case: mcopy writes no long-name entries for them, as the card side
    // writes none.
    const std::string folder = temp("many");
    ::mkdir(folder.c_str(), 0700);
    std::string names;
    for (int i = 0; i < kSmall; ++i) {
        const std::string f = folder + "/F" + std::to_string(i) + ".BIN";
        write_file(f, bytes(1024, 2));
        names.append(" ").append(f);
    }
    for (auto _ : state) {
        state.PauseTiming();
        sh({"mmd -i", peer.image, "::/MANY"});
        state.ResumeTiming();
        sh({"mcopy -o -i", peer.image, names, "::/MANY"});
        state.PauseTiming();
        sh({"mdeltree -i", peer.image, "::/MANY"});
        state.ResumeTiming();
    }
    for (int i = 0; i < kSmall; ++i) std::remove((folder + "/F" + std::to_string(i) + ".BIN").c_str());
    ::rmdir(folder.c_str());
}

BENCHMARK(BM_LargeFile_Yx)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LargeFile_Mcopy)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SmallFiles_Yx)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SmallFiles_Mcopy)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
