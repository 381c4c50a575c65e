// yxnetpeer's DNS answers: A records for the names given on the command
// line, NXDOMAIN for any other name. Queries are outside bytes: every field
// is checked against the message length before it is read.
#include <cctype>
#include <cstring>

#include "peer.h"

namespace {

// ---- DNS message helpers --------------------------------------------------

// Reads the question name at q[pos] into text form (dotted, lower case);
// returns the position after it, or -1 when it is malformed.
int read_name(const unsigned char* q, int qlen, int pos, std::string& name) {
    name.clear();
    for (int labels = 0; labels < 64; ++labels) {
        if (pos >= qlen) return -1;
        int len = q[pos++];
        if (len == 0) return pos;
        if (len > 63 || pos + len > qlen) return -1; // no compression in questions
        if (!name.empty()) name += '.';
        for (int i = 0; i < len; ++i) name += (char)std::tolower(q[pos + i]);
        pos += len;
    }
    return -1;
}

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

void put16(unsigned char* p, unsigned v) {
    p[0] = (unsigned char)(v >> 8);
    p[1] = (unsigned char)v;
}

} // namespace

int peer_dns_answer(const unsigned char* q, int qlen, unsigned char* out, int cap,
                    const std::vector<PeerName>& names) {
    if (qlen < 12 || (q[2] & 0x80)) return 0;      // short, or itself an answer
    if (((q[4] << 8) | q[5]) != 1) return 0;        // exactly one question
    std::string name;
    int end = read_name(q, qlen, 12, name);
    if (end < 0 || end + 4 > qlen) return 0;
    unsigned qtype = (unsigned)((q[end] << 8) | q[end + 1]);
    int qend = end + 4;
    const PeerName* hit = nullptr;
    for (const PeerName& n : names)
        if (same_name(n.name, name)) hit = &n;
    bool answer = hit && (qtype == 1 || qtype == 255);
    int need = qend + (answer ? 16 : 0);
    if (need > cap) return 0;
    std::memcpy(out, q, (size_t)qend);
    out[2] = (unsigned char)(0x80 | (q[2] & 0x79) | 0x04); // response, authoritative, RD kept
    out[3] = (unsigned char)(0x80 | (hit ? 0 : 3));         // RA; NXDOMAIN when unknown
    put16(out + 6, answer ? 1 : 0);
    put16(out + 8, 0);
    put16(out + 10, 0);
    if (!answer) return qend;
    unsigned char* r = out + qend;
    put16(r, 0xC00C);  // the question's name
    put16(r + 2, 1);   // A
    put16(r + 4, 1);   // IN
    put16(r + 6, 0);
    put16(r + 8, 60);  // TTL 60 s
    put16(r + 10, 4);
    std::memcpy(r + 12, &hit->addr, 4);
    return need;
}

