// Services inside the Linux guest that runs pppd for the interop test: a
// DNS service for the names on its command line (yxnetpeer's answers), a
// TCP echo (one connection at a time, each in a child process) and a UDP
// echo for datagrams up to 64 KiB, all on the guest's every address.
//   guest_services NAME=ADDR...
// Built statically: the guest has no C library of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "peer.h"

PeerConfig g_peer;
void peer_log(const char*, ...) {}

namespace {

int bound(int type, int port) {
    int fd = socket(AF_INET, type, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    if (fd < 0 || bind(fd, (sockaddr*)&a, sizeof a) != 0) {
        std::perror("guest_services: bind");
        return -1;
    }
    if (type == SOCK_STREAM) listen(fd, 4);
    return fd;
}

void echo_stream(int fd) {
    static char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t off = 0; off < n;) {
            ssize_t w = write(fd, buf + off, (size_t)(n - off));
            if (w <= 0) return;
            off += w;
        }
    }
}

void answer_datagram(int fd, bool dns, const std::vector<PeerName>& names) {
    static unsigned char buf[65536], out[1024];
    sockaddr_in from{};
    socklen_t flen = sizeof from;
    ssize_t n = recvfrom(fd, buf, sizeof buf, 0, (sockaddr*)&from, &flen);
    if (n < 0) return;
    if (!dns) {
        sendto(fd, buf, (size_t)n, 0, (sockaddr*)&from, flen);
        return;
    }
    int len = peer_dns_answer(buf, (int)n, out, sizeof out, names);
    if (len > 0) sendto(fd, out, (size_t)len, 0, (sockaddr*)&from, flen);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<PeerName> names;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        size_t eq = a.find('=');
        in_addr addr{};
        if (eq == std::string::npos || inet_aton(a.substr(eq + 1).c_str(), &addr) == 0) {
            std::fprintf(stderr, "guest_services: NAME=ADDR, not '%s'\n", argv[i]);
            return 2;
        }
        names.push_back({a.substr(0, eq), addr.s_addr});
    }
    signal(SIGCHLD, SIG_IGN); // echo children need no waiting for
    int dns = bound(SOCK_DGRAM, 53), udp = bound(SOCK_DGRAM, 7), tcp = bound(SOCK_STREAM, 7);
    if (dns < 0 || udp < 0 || tcp < 0) return 1;
    std::printf("guest services up\n");
    std::fflush(stdout);
    for (;;) {
        pollfd p[3] = {{dns, POLLIN, 0}, {udp, POLLIN, 0}, {tcp, POLLIN, 0}};
        if (poll(p, 3, -1) < 0) continue;
        if (p[0].revents & POLLIN) answer_datagram(dns, true, names);
        if (p[1].revents & POLLIN) answer_datagram(udp, false, names);
        if (p[2].revents & POLLIN) {
            int c = accept(tcp, nullptr, nullptr);
            if (c < 0) continue;
            if (fork() == 0) {
                close(tcp);
                echo_stream(c);
                _exit(0);
            }
            close(c);
        }
    }
}
