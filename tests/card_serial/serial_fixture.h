// Test support of the card utility: blank card images, a yxconsole on a
// pseudo-terminal, a link that records what crosses the wire, a scripted
// peer on a pseudo-terminal pair, and reading files back from an image.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "serial/byte_link.h"
#include "serial/serial_link.h"

namespace cardtest {

using Bytes = std::vector<std::uint8_t>;

// A fresh temporary folder for one test.
std::string temp_dir();
// A blank SAMSUNG image of model row `model` (0 = DI_1M ... 7 = DI_128M).
std::string blank_image(const std::string& dir, int model = 4);
// A blank image formatted through the workbench build.
std::string formatted_image(const std::string& dir, int model = 4);
void write_file(const std::string& path, const Bytes& bytes);
Bytes read_file(const std::string& path);
Bytes pattern(std::size_t n, unsigned seed);

// A file read back from a console path of an image through the workbench
// build; false when it cannot be opened.
bool card_file(const std::string& image, const std::string& console_path, Bytes& out);
// Names in a console directory of an image.
std::vector<std::string> card_names(const std::string& image, const std::string& dir);
// Every directory (path with a trailing backslash, no bytes) and every file
// of an image with its bytes, by console path.
std::map<std::string, Bytes> card_snapshot(const std::string& image);

std::string binary_dir();  // the build folder, where bin/yxconsole is

// yxconsole --image IMAGE --pty, running until stop() or destruction.
// With `log` set, its standard error (one line per request with
// --verbose) goes to that file.
class Console {
public:
    explicit Console(const std::string& image, int stall_ms = 10000, const std::vector<std::string>& more = {},
                     const std::string& log = {});
    ~Console();
    const std::string& device() const { return device_; }
    // Sends `sig` and waits for the end: the wait status (-1 when no
    // console runs).
    int stop(int sig = 15);
    // Sends `sig` without waiting (SIGSTOP, SIGCONT).
    void send(int sig);

private:
    pid_t pid_ = -1;
    std::string device_;
};

// Forwards every call to another link; the test links below change what
// they need.
class ForwardingLink : public yx::serial::ByteLink {
public:
    explicit ForwardingLink(yx::serial::ByteLink& inner) : inner_(inner) {}
    bool send_byte(std::uint8_t b) override { return inner_.send_byte(b); }
    bool send_bytes(const std::uint8_t* p, std::size_t n) override { return inner_.send_bytes(p, n); }
    bool take_byte(std::uint8_t& b) override { return inner_.take_byte(b); }
    void clear_ring() override { inner_.clear_ring(); }
    std::int64_t now_ms() override { return inner_.now_ms(); }
    void pause_ms(int ms) override { inner_.pause_ms(ms); }
    void wait_for_data(int ms) override { inner_.wait_for_data(ms); }
    bool closed() override { return inner_.closed(); }

protected:
    yx::serial::ByteLink& inner_;
};

// Forwards to a link and spoils the byte stream sent once: at byte number
// `at` (counted from the start of this link's life) one byte is inserted
// before it, dropped or flipped.
class FaultyLink : public ForwardingLink {
public:
    enum class Fault { None, Insert, Drop, Flip, Burst };
    using ForwardingLink::ForwardingLink;
    void arm(Fault fault, std::size_t at, std::uint8_t value) {
        fault_ = fault;
        at_ = sent_ + at;
        value_ = value;
    }
    // Inserts `bytes` before byte number `at`.
    void arm_burst(std::size_t at, const Bytes& bytes) {
        arm(Fault::Burst, at, 0);
        burst_ = bytes;
    }
    bool spoiled() const { return done_; }
    bool send_byte(std::uint8_t b) override { return send_bytes(&b, 1); }
    bool send_bytes(const std::uint8_t* p, std::size_t n) override;

private:
    Fault fault_ = Fault::None;
    std::size_t at_ = 0;
    std::size_t sent_ = 0;
    std::uint8_t value_ = 0;
    Bytes burst_;
    bool done_ = false;
};

// Forwards to a link, records the bytes sent and counts those received.
class RecordingLink : public ForwardingLink {
public:
    using ForwardingLink::ForwardingLink;
    Bytes sent;
    std::size_t received = 0;
    bool send_byte(std::uint8_t b) override {
        sent.push_back(b);
        return inner_.send_byte(b);
    }
    bool send_bytes(const std::uint8_t* p, std::size_t n) override {
        sent.insert(sent.end(), p, p + n);
        return inner_.send_bytes(p, n);
    }
    bool take_byte(std::uint8_t& b) override {
        const bool got = inner_.take_byte(b);
        received += got;
        return got;
    }
};

// A pseudo-terminal pair: the test holds the master, the link opens the
// slave path. `script` runs on its own thread with the master; it ends
// when the script returns or the peer is destroyed.
class ScriptedPeer {
public:
    using Script = std::function<void(ScriptedPeer&)>;
    explicit ScriptedPeer(Script script);
    ~ScriptedPeer();
    const std::string& device() const { return device_; }

    // Bytes from the PC within `limit_ms` (fewer on time-out).
    Bytes read(std::size_t n, int limit_ms = 2000);
    void write(const Bytes& bytes);
    bool stopping() const { return stop_.load(); }
    // Stops the script and waits for it; `received` is complete after it.
    void finish();
    // Everything the PC sent, as the script read it.
    Bytes received;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string device_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace cardtest
