// The console side of the card protocol: waits for a request byte and
// answers it on the card in the slot through the file API.
//
// It trusts nothing it receives: a path that is too long or not made of
// 8.3 names, a block longer than announced (or than 32 KiB), or a sender
// that stalls mid-request is refused with 0xFE or dropped after the stall
// limit, and a file that does not arrive whole is removed again, so the
// card never keeps a half-written file.
#pragma once

#include <cstdint>
#include <string>

#include "console_line.h"

namespace yxconsole {

struct ServiceOptions {
    int stall_ms = 10000;  // longest pause inside a request
    bool verbose = false;  // one line per request on stderr
};

class Service {
public:
    Service(Line& line, const ServiceOptions& options) : line_(line), opt_(options) {}

    // Serves requests until the line is gone for good (never, on a
    // pseudo-terminal that the service keeps open itself).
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
    bool read_text(std::string& out);
    void refuse(const char* why);
    void stalled(const char* where);
    void log(const std::string& what);

    Line& line_;
    ServiceOptions opt_;
};

}  // namespace yxconsole
