// yxnetpeer's DNS answers: A records for configured names, NXDOMAIN for
// others, nothing for messages that are not a single well-formed question.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "peer.h"

namespace {

// Lays out a 12-byte header (ID 0x1234, one question), the name as length-prefixed labels closed
// by a zero byte, then the type and class 1 (IN). "echo.test" takes 12 + 11 + 4 = 27 bytes. The
// malformed cases patch this layout by offset.
std::vector<unsigned char> query(const std::string& name, unsigned qtype, unsigned char flags2 = 0x01) {
    std::vector<unsigned char> q{0x12, 0x34, flags2, 0x00, 0, 1, 0, 0, 0, 0, 0, 0};
    size_t start = 0;
    while (start <= name.size()) {
        size_t dot = name.find('.', start);
        // The last label has no dot after it; using the name's end puts start at size + 1, which
        // ends the loop.
        if (dot == std::string::npos) dot = name.size();
        q.push_back((unsigned char)(dot - start));
        q.insert(q.end(), name.begin() + (long)start, name.begin() + (long)dot);
        start = dot + 1;
    }
    q.push_back(0);
    q.insert(q.end(), {(unsigned char)(qtype >> 8), (unsigned char)qtype, 0, 1});
    return q;
}

const std::vector<PeerName> kNames{{"echo.test", 0x010200c0u}};

TEST(PeerDns, AnswersConfiguredNames) {
    // A known name asked for type 28 (AAAA) gives success with no answer, an unknown name gives
    // code 3. The last row extends a configured name, which must not match as a prefix.
    struct {
        const char* name;
        unsigned qtype;
        int answers;
        int rcode;
    } cases[] = {{"echo.test", 1, 1, 0}, {"ECHO.Test", 1, 1, 0}, {"echo.test", 255, 1, 0},
                 {"echo.test", 28, 0, 0}, {"other.test", 1, 0, 3}, {"echo.test.x", 1, 0, 3}};
    for (auto& c : cases) {
        std::vector<unsigned char> q = query(c.name, c.qtype);
        unsigned char out[512];
        int n = peer_dns_answer(q.data(), (int)q.size(), out, sizeof out, kNames);
        // An A record adds 16 bytes: name pointer 2, type 2, class 2, TTL 4, length 2, address 4.
        // So 27 becomes 43, with the address 12 bytes past the question.
        ASSERT_EQ(n, (int)q.size() + 16 * c.answers) << c.name;
        EXPECT_EQ(out[0], 0x12);
        EXPECT_EQ(out[1], 0x34);
        EXPECT_TRUE(out[2] & 0x80) << "a response";
        EXPECT_EQ(out[3] & 0x0f, c.rcode) << c.name;
        EXPECT_EQ(out[7], c.answers);
        if (c.answers) {
            EXPECT_EQ(0, std::memcmp(out + q.size() + 12, &kNames[0].addr, 4));
        }
    }
}

TEST(PeerDns, IgnoresMalformedMessages) {
    std::vector<unsigned char> good = query("echo.test", 1);
    unsigned char out[512];
    std::vector<std::vector<unsigned char>> bad{
        {},
        std::vector<unsigned char>(good.begin(), good.begin() + 11), // short header
        std::vector<unsigned char>(good.begin(), good.end() - 2),    // cut question
        query("echo.test", 1, 0x81),                                 // itself a response
    };
    std::vector<unsigned char> two = good;
    two[5] = 2; // two questions
    bad.push_back(two);
    std::vector<unsigned char> pointer = good;
    pointer[12] = 0xc0; // a compression pointer in the question
    bad.push_back(pointer);
    std::vector<unsigned char> overlong = good;
    overlong[12] = 200; // label runs past the end
    bad.push_back(overlong);
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_EQ(peer_dns_answer(bad[i].data(), (int)bad[i].size(), out, sizeof out, kNames), 0) << i;
    // The answer needs 43 bytes and is offered 42, so the result is 0 rather than a truncated
    // message.
    EXPECT_EQ(peer_dns_answer(good.data(), (int)good.size(), out, (int)good.size() + 15, kNames), 0)
        << "no room for the answer";
}

} // namespace
