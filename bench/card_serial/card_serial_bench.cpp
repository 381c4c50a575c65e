// card_serial_bench: one 4 MiB file sent through the card protocol to
// yxconsole over a pseudo-terminal, against the same bytes copied through
// a pseudo-terminal pair with no protocol (the line's own limit). Both
// outputs are checked: every byte the raw copy received, and every file
// read back from the card image at the end; a difference fails the run.
//   wire_per_payload  bytes on the wire (both directions) per payload byte
//   time_vs_raw       protocol wall time / raw copy wall time
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "serial/card_protocol.h"
#include "serial_fixture.h"

namespace {

using namespace cardtest;
using Clock = std::chrono::steady_clock;
constexpr std::size_t kPayload = 4u << 20;

// Counts the bytes that cross the wire; unlike the tests' recording link it
// keeps none of them, so the protocol side does no work the raw copy does
// not do.
class CountingLink : public ForwardingLink {
public:
    using ForwardingLink::ForwardingLink;
    std::size_t sent = 0, received = 0;
    bool send_byte(std::uint8_t b) override {
        ++sent;
        return inner_.send_byte(b);
    }
    bool send_bytes(const std::uint8_t* p, std::size_t n) override {
        sent += n;
        return inner_.send_bytes(p, n);
    }
    bool take_byte(std::uint8_t& b) override {
        const bool got = inner_.take_byte(b);
        received += got;
        return got;
    }
};

bool g_failed = false;

void fail(benchmark::State& state, const std::string& why) {
    std::fprintf(stderr, "card_serial_bench: %s\n", why.c_str());
    g_failed = true;
    state.SkipWithError(why.c_str());
}

// Seconds to push `data` through a raw pseudo-terminal pair (0 when the
// pair cannot be made); what arrived goes to `got_back`.
double raw_copy_seconds(const Bytes& data, Bytes& got_back) {
    termios raw{};
    cfmakeraw(&raw);
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return 0;
    got_back.assign(data.size(), 0);
    const auto start = Clock::now();
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(slave, data.data() + done, data.size() - done);
            if (n > 0) done += static_cast<std::size_t>(n);
        }
    });
    std::size_t got = 0;
    while (got < data.size()) {
        const std::size_t want = std::min<std::size_t>(65536, data.size() - got);
        const ssize_t n = ::read(master, got_back.data() + got, want);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    writer.join();
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(master);
    ::close(slave);
    return s;
}

// Each round sends the file through the protocol and then copies the same
// bytes through a raw pair, so both meet the same machine; every round's
// pair of times goes to standard error as "round PROTOCOL_S RAW_S" for
// bench/run.py, and a file the console did not take whole fails the run.
int g_rounds = 8;

void BM_SendFourMiB(benchmark::State& state) {
    const std::string dir = temp_dir();
    const std::string image = formatted_image(dir, 7);  // 128 MB: room for every round
    const std::string pc = dir + "/payload.bin";
    const Bytes payload = pattern(kPayload, 2);
    write_file(pc, payload);
    auto console = std::make_unique<Console>(image);
    yx::serial::CSerialLink link;
    // A skipped state runs no round; the clean-up below still runs.
    if (!link.open(console->device(), 115200)) fail(state, "cannot open the console's line");
    Bytes raw_back;
    double spent = 0, raw = 0;
    std::size_t wire = 0, files = 0;
    for (auto _ : state) {
        // A new directory per round keeps the name free.
        const std::string target = "yx:\\r" + std::to_string(files);
        yx::serial::create_dir(link, target);
        CountingLink count(link);
        std::vector<yx::serial::TransferFile> list{{pc}};
        const auto start = Clock::now();
        const auto out = yx::serial::transfer_files(count, target + "\\", list);
        const double protocol_s = std::chrono::duration<double>(Clock::now() - start).count();
        if (!out.ok()) {
            fail(state, out.messages[0].text);
            break;
        }
        const double raw_s = raw_copy_seconds(payload, raw_back);
        if (raw_back != payload) {
            fail(state, "the raw copy did not deliver the payload");
            break;
        }
        std::fprintf(stderr, "round %.6f %.6f\n", protocol_s, raw_s);
        spent += protocol_s;
        raw += raw_s;
        wire += count.sent + count.received;
        ++files;
    }
    link.close();
    console.reset();  // the image is free to be read back
    for (std::size_t i = 0; i < files && !g_failed; ++i) {
        Bytes back;
        const std::string path = "yx:\\r" + std::to_string(i) + "\\payload.bin";
        if (!card_file(image, path, back) || back != payload) fail(state, path + " on the card differs from the payload");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (files == 0 || g_failed) return;
    state.SetBytesProcessed(static_cast<std::int64_t>(files * kPayload));
    state.counters["wire_per_payload"] = static_cast<double>(wire) / static_cast<double>(files * kPayload);
    state.counters["payload_per_wire"] = static_cast<double>(files * kPayload) / static_cast<double>(wire);
    state.counters["raw_copy_ms"] = raw / static_cast<double>(files) * 1000;
    state.counters["time_vs_raw"] = spent / raw;
}

}  // namespace

int main(int argc, char** argv) {
    // --rounds=N (default 8) before the benchmark library's own flags.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            g_rounds = std::max(1, std::atoi(argv[i] + 9));
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    benchmark::RegisterBenchmark("BM_SendFourMiB", BM_SendFourMiB)
        ->Iterations(g_rounds)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
