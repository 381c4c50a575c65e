// The console side of the card protocol: waits for a request byte and
// answers it on the card in the slot through the file API.
//
// It trusts nothing it receives: a path that is too long or not made of
// 8.3 names, a block longer than announced (or than 32 KiB), or a sender
// that stalls mid-request is refused with 0xFE (0xFD: the file exists,
// 0xFC: the card has no room). A file that does not arrive whole is
// removed again, so the card never keeps a half-written file, and after a
// transfer went wrong the line is drained until it has been quiet for the
// stall period, so that file data is never read as requests.
#pragma once

#include <cstdint>
#include <string>

#include "console_line.h"
#include "yxstdio.h"

namespace yxconsole {

struct ServiceOptions {
    int stall_ms = 10000;  // longest pause inside a request
    // How long a byte may trail the one before it on this line and still
    // be caught at the end of a file: a few byte times at the lowest
    // speed, and a USB adapter's latency.
    int late_byte_ms = 20;
    bool verbose = false;  // one line per request on stderr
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
    bool receive_file(const std::string& dir);
    void ask_for_block(bool more_due);
    bool read_text(std::string& out);
    void refuse(const char* why);
    void abandon(std::uint8_t reply, const std::string& why);
    void stalled(const char* where);
    bool overrun(int grace_ms);
    void log(const std::string& what);

    Line& line_;
    ServiceOptions opt_;
};

}  // namespace yxconsole
