// yxnetpeer: shared declarations of its parts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PeerCredential {
    std::string user;
    std::string password;
};

struct PeerName {
    std::string name;
    uint32_t addr; // network order
};

struct PeerConfig {
    std::vector<PeerCredential> users;
    std::vector<PeerName> names;
    std::string auth = "pap";       // pap, chap or none
    uint32_t local = 0;             // our address, network order
    uint32_t remote = 0;            // the address given to the console
    int echo_port = 7;
    int mru = 0;                    // the MRU we ask of the console, 0 for PPP's 1500
    bool dns_silent = false;        // the DNS service takes queries and answers none
    bool quiet = false;
};

extern PeerConfig g_peer;

// Log line on stderr (never a password).
void peer_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The PPP line (peer_line.cpp): bytes from the serial line in, frames out
// through peer_line_write.
bool peer_ppp_start();             // creates the PPP unit, listens
void peer_ppp_input(const unsigned char* data, int len);
void peer_ppp_close();
bool peer_ppp_dead();              // no session (none yet, or it ended)
void peer_line_write(const unsigned char* data, int len);

// Services on the link (peer_services.cpp).
bool peer_services_start();

// Parses a DNS query and writes the answer; returns the answer's length,
// 0 when the query is not worth an answer.
int peer_dns_answer(const unsigned char* q, int qlen, unsigned char* out, int cap,
                    const std::vector<PeerName>& names);
