// CSerialLink: the PC end of the serial line to a console. A tty opened
// raw at 8N1 with DTR and RTS raised, a reader thread that moves received
// bytes into the 256-byte receive ring, and single-byte sends from the
// user-interface thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "serial/byte_link.h"
#include "serial/receive_ring.h"

namespace yx::serial {

class CSerialLink : public ByteLink {
public:
    CSerialLink() = default;
    ~CSerialLink() override;
    CSerialLink(const CSerialLink&) = delete;
    CSerialLink& operator=(const CSerialLink&) = delete;

    // Opens the device and locks it (flock and the UUCP lock file; a line
    // in use is refused with a text naming its holder), sets the line (raw 8N1 at `baud`, one
    // of the speeds of tty_line.h, no flow control), purges both
    // directions, starts the reader thread and raises DTR and RTS. On failure everything is closed again and the
    // reason is kept in error().
    bool open(const std::string& device, int baud);
    // Stops the reader thread, lowers DTR, purges and closes.
    void close();

    bool opened() const { return fd_ >= 0; }
    bool connected() const { return connected_.load(); }
    const std::string& error() const { return error_; }
    // True when the last open was refused because another program holds
    // the line; error() then names it.
    bool in_use() const { return in_use_; }
    const std::string& device() const { return device_; }
    // True while the reader thread runs.
    bool reader_running() const { return reader_alive_.load(); }
    // Bytes waiting in the ring (tests).
    std::size_t unread() const { return ring_.unread(); }

    // ByteLink. A send waits at most one second for the line (the write
    // time-out); a byte that cannot go is not reported further.
    bool send_byte(std::uint8_t byte) override;
    bool send_bytes(const std::uint8_t* bytes, std::size_t count) override;
    bool take_byte(std::uint8_t& byte) override { return ring_.take(byte); }
    // Drops the ring's unread bytes and whatever still waits in the driver.
    void clear_ring() override;
    std::int64_t now_ms() override;
    void pause_ms(int ms) override;
    // Wakes as soon as the reader has put a byte into the ring.
    void wait_for_data(int ms) override;
    // The console's end went away: the received bytes are all taken and
    // the reader has seen the hang-up.
    bool closed() override;
    bool hung_up() const { return hung_up_.load(); }

private:
    void reader();
    void signal_arrival();
    void fail(const std::string& what);

    int fd_ = -1;
    int wake_[2] = {-1, -1};  // wakes the reader when closing
    std::atomic<bool> connected_{false};
    std::atomic<bool> reader_alive_{false};
    std::atomic<bool> hung_up_{false};
    bool locked_ = false;
    std::string lock_file_;  // the UUCP lock file taken ("" when none)
    bool in_use_ = false;  // the line's lock is ours (taken right after the open)
    std::thread thread_;
    ReceiveRing ring_;
    std::mutex arrival_mutex_;  // only for the arrival signal; the ring needs no lock
    std::condition_variable arrival_;
    std::string error_;
    std::string device_;
};

}  // namespace yx::serial
