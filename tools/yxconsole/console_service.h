// The console side of the card protocol: waits for a request byte and
// answers it on the card in the slot through the file API.
//
// It acts on a request only when it is whole and alone: the PC sends
// nothing after a request until it has a reply, so bytes behind a request
// (within the settle time), a path that is not a card path of legal names,
// a block longer than announced, or a sender that stops mid-request make
// the console refuse with the request's failure reply (0xFE; 0xFD: the
// file exists, 0xFC: the card has no room). Before any refusal the line is
// drained until it has been quiet for the quiet period, so that leftover
// bytes (file data among them) are never read as requests, and the reply
// tells the PC that the console listens again. A byte that starts no
// request is dropped the same way. Format, which destroys everything, runs
// only when the console was started to allow it. Files are written with
// their directory entry last, so the card never lists a partial file.
#pragma once

#include <cstdint>
#include <string>

#include "console_line.h"
#include "yxstdio.h"

namespace yxconsole {

struct ServiceOptions {
    // Longest wait for the PC's answer to a reply (its next length, size
    // or file name).
    int stall_ms = 10000;
    // Longest pause inside bytes the PC sends in one go (a path behind its
    // request, a size, a block): a PC that stopped (a Cancel) is given up
    // on after this.
    int gap_ms = 1000;
    // A drain ends once the line has been quiet this long.
    int quiet_ms = 500;
    // A request must stand alone this long before it is carried out.
    int settle_ms = 20;
    // How long a byte may trail the one before it on this line and still
    // be caught at the end of a file: a few byte times at the lowest
    // speed, and a USB adapter's latency.
    int late_byte_ms = 20;
    bool allow_format = false;  // carry out format requests
    bool verbose = false;       // one line per request on stderr
};

class Service {
public:
    Service(Line& line, const ServiceOptions& options) : line_(line), opt_(options) {}

    // Serves requests until a stop comes or the line is gone (on a line
    // that waits for the next PC, a hang-up only ends the request in
    // progress).
    void serve();
    // Answers one request byte.
    void handle(std::uint8_t request);

private:
    void format();
    void list();
    void create_dir();
    void remove_dir();
    void transfer();
    void stray(std::uint8_t byte);
    bool alone();
    void settle_line();
    bool read_path_request(const char* what, bool dir_form, std::uint8_t reply, std::string& path);
    bool receive_file(const std::string& dir);
    bool get_answer(std::uint8_t* out, std::size_t count);
    void ask_for_block(bool more_due);
    bool read_text(std::string& out);
    void refuse(std::uint8_t reply, const std::string& why);
    void abandon(std::uint8_t reply, const std::string& why);
    bool overrun(int grace_ms);
    void log(const std::string& what);

    Line& line_;
    ServiceOptions opt_;
};

}  // namespace yxconsole
