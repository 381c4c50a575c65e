// A relay on the serial line between the console and yxnetpeer: the console
// opens the relay's pseudo-terminal, the relay carries the bytes to the
// peer's, and at a chosen moment does to the line what real lines do: the
// far end hangs up, the line falls silent, the peer sends a
// Terminate-Request, the peer is replaced by a fresh one.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net_e2e_support.h"

struct RelayFault {
    // When: once the console has sent this many bytes (0: see peer_text).
    size_t after_console_bytes = 0;
    // Or: once the peer's bytes contained this text ("" for neither).
    std::string peer_text;
    bool hang_up = false;   // the console's side of the line is closed
    bool silence = false;   // from then on no byte passes either way
    // The silence ends once the console has hung up the Hayes way ("ATH"
    // after "+++"), that is once it noticed the silent line.
    bool silence_until_hangup = false;
    bool terminate = false; // the console gets an LCP Terminate-Request
    bool restart = false;   // the console gets an LCP Configure-Request, as
                            // from a pppd started again on the line
    bool new_peer = false;  // the peer is killed and a fresh one answers
    // Not a fault of the moment: the console's first TCP SYN never reaches
    // the peer, as pppd drops one sent the instant IPCP opens.
    bool drop_first_syn = false;
};

class LineRelay {
public:
    LineRelay(const char* peer_path, std::vector<std::string> peer_args);
    ~LineRelay();
    // Starts the peer and the relay; false when either did not come up.
    bool start(const RelayFault& fault);
    // Ends the relay and the peers it started.
    void stop();
    const std::string& console_line() const { return console_link_; }
    bool faulted() const { return fault_s_ > 0; }
    // Everything the console sent, and what it sent after the fault.
    std::string console_bytes();
    std::string console_bytes_after_fault();

private:
    bool open_console_pty();
    bool open_peer_line();
    void run();
    void carry(int from, int to, bool from_console);
    bool peer_line_seen() const;
    void apply_fault();
    void forward_console(const unsigned char* p, size_t n, int to);
    std::string dir_, console_link_;
    const char* peer_path_;
    std::vector<std::string> peer_args_;
    RelayFault fault_;
    PeerProcess peer_;
    int console_fd_ = -1, peer_fd_ = -1;
    bool silent_ = false;
    size_t console_sent_ = 0;
    std::string peer_seen_;
    std::string silent_console_; // what the console sent into the silence
    std::string frame_;          // console bytes of a PPP frame not yet passed on
    bool framing_ = false;       // the console has sent a PPP flag
    bool syn_dropped_ = false;
    double fault_s_ = 0;
    size_t fault_at_ = 0;
    std::mutex mu_;
    std::string console_log_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
