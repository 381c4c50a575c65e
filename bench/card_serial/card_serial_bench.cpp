// card_serial_bench: one file (4 MiB unless --mib or --kib says otherwise)
// sent through the card protocol to yxconsole over a pseudo-terminal,
// against the same bytes copied through a pseudo-terminal pair with no
// protocol (what the pty itself gives). With --paced-baud=N the PC's side
// of the line carries no more than a wire of N bits a second would (ten
// bits a byte, each direction), and the put is set against the wire's own
// time for the file's bytes. Both outputs are checked: every byte the raw
// copy received, and the file read back from the card after every round;
// a difference fails the run.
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

// Holds each direction to the byte rate of a wire: a byte leaves (or
// arrives) no sooner than the wire could have carried it after the one
// before, as a UART with a small FIFO lets it.
class PacedLink : public CountingLink {
public:
    PacedLink(yx::serial::ByteLink& inner, double bytes_per_second)
        : CountingLink(inner), byte_time_(1.0 / bytes_per_second) {}
    bool send_byte(std::uint8_t b) override {
        wait_slot(tx_, 1);
        return CountingLink::send_byte(b);
    }
    bool send_bytes(const std::uint8_t* p, std::size_t n) override {
        wait_slot(tx_, n);
        return CountingLink::send_bytes(p, n);
    }
    bool take_byte(std::uint8_t& b) override {
        if (!CountingLink::take_byte(b)) return false;
        wait_slot(rx_, 1);
        return true;
    }

private:
    // The wire is busy with n bytes from when it is free (or now); waits
    // until they have gone.
    void wait_slot(Clock::time_point& free_at, std::size_t n) {
        const auto now = Clock::now();
        if (free_at < now) free_at = now;
        free_at += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(byte_time_ * n));
        std::this_thread::sleep_until(free_at);
    }
    double byte_time_;
    Clock::time_point tx_{}, rx_{};
};

bool g_failed = false;
int g_paced_baud = 0;  // --paced-baud: 0 for the pty's own speed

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

// Each round puts the file on a blank card through a fresh console (so no
// round finds a fuller card than the one before), stops the console and
// reads the file back, then copies the same bytes through a raw pair, so
// both meet the same machine; every round's pair of times goes to standard
// error as "round PROTOCOL_S RAW_S" for bench/run.py, and a file that did
// not arrive whole fails the run.
int g_rounds = 8;
std::size_t g_payload = 4u << 20;

// The smallest card model (0 = 1 MB ... 7 = 128 MB) with room for twice
// `bytes`.
int card_model_for(std::size_t bytes) {
    int model = 0;
    while (model < 7 && (std::size_t{1} << (20 + model)) < 2 * bytes) ++model;
    return model;
}

// Seconds of one put of `pc` (0 when it failed: `why` says how).
double put_once(const std::string& dir, const std::string& pc, const Bytes& payload, std::size_t& wire,
                std::string& why) {
    const std::string image = formatted_image(dir, card_model_for(payload.size()));
    auto console = std::make_unique<Console>(image);
    yx::serial::CSerialLink link;
    if (!link.open(console->device(), 115200)) {
        why = "cannot open the console's line: " + link.error();
        return 0;
    }
    std::unique_ptr<CountingLink> counted = g_paced_baud > 0
                                                ? std::make_unique<PacedLink>(link, g_paced_baud / 10.0)
                                                : std::make_unique<CountingLink>(link);
    CountingLink& count = *counted;
    std::vector<yx::serial::TransferFile> list{{pc}};
    const auto start = Clock::now();
    const auto out = yx::serial::transfer_files(count, "yx:\\", list);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    link.close();
    console.reset();  // the image is free to be read back
    Bytes back;
    if (!out.ok()) why = out.messages[0].text;
    else if (!card_file(image, "yx:\\payload.bin", back) || back != payload)
        why = "the file on the card differs from the payload";
    std::error_code ec;
    std::filesystem::remove(image, ec);
    wire += count.sent + count.received;
    return why.empty() ? seconds : 0;
}

void BM_SendFile(benchmark::State& state) {
    const std::string dir = temp_dir();
    const std::string pc = dir + "/payload.bin";
    const Bytes payload = pattern(g_payload, 2);
    write_file(pc, payload);
    Bytes raw_back;
    double spent = 0, raw = 0;
    std::size_t wire = 0, rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string why;
        const double protocol_s = put_once(dir, pc, payload, wire, why);
        if (!why.empty()) {
            fail(state, why);
            break;
        }
        // Paced, the limit is the wire's time for the file's bytes.
        const double raw_s =
            g_paced_baud > 0 ? (double)payload.size() / (g_paced_baud / 10.0) : raw_copy_seconds(payload, raw_back);
        if (g_paced_baud == 0 && raw_back != payload) {
            fail(state, "the raw copy did not deliver the payload");
            break;
        }
        state.ResumeTiming();
        std::fprintf(stderr, "round %.6f %.6f\n", protocol_s, raw_s);
        spent += protocol_s;
        raw += raw_s;
        ++rounds;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (rounds == 0 || g_failed) return;
    const double payload_bytes = static_cast<double>(rounds * g_payload);
    state.counters["wire_per_payload"] = static_cast<double>(wire) / payload_bytes;
    state.counters["payload_per_wire"] = payload_bytes / static_cast<double>(wire);
    state.counters["put_ms"] = spent / static_cast<double>(rounds) * 1000;
    state.counters["raw_copy_ms"] = raw / static_cast<double>(rounds) * 1000;
    state.counters["time_vs_raw"] = spent / raw;
}

}  // namespace

int main(int argc, char** argv) {
    // --rounds=N (default 8), --mib=N or --kib=N (the file's size, default
    // 4 MiB) and --paced-baud=N before the benchmark library's own flags.
    for (int i = 1; i < argc; ++i) {
        const bool rounds = std::strncmp(argv[i], "--rounds=", 9) == 0;
        const bool mib = std::strncmp(argv[i], "--mib=", 6) == 0;
        const bool kib = std::strncmp(argv[i], "--kib=", 6) == 0;
        const bool paced = std::strncmp(argv[i], "--paced-baud=", 13) == 0;
        if (!rounds && !mib && !kib && !paced) continue;
        if (rounds) g_rounds = std::max(1, std::atoi(argv[i] + 9));
        if (mib) g_payload = static_cast<std::size_t>(std::clamp(std::atoi(argv[i] + 6), 1, 60)) << 20;
        if (kib) g_payload = static_cast<std::size_t>(std::clamp(std::atoi(argv[i] + 6), 1, 60 << 10)) << 10;
        if (paced) g_paced_baud = std::clamp(std::atoi(argv[i] + 13), 300, 4000000);
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    benchmark::RegisterBenchmark("BM_SendFile", BM_SendFile)
        ->Iterations(g_rounds)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
