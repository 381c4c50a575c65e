// PPP's HDLC-like framing for the network tests: frames built and read the
// way a peer on the serial line sees them (flag, escapes, FCS-16).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline uint16_t hdlc_fcs(const std::string& bytes) {
    uint16_t fcs = 0xffff;
    for (unsigned char b : bytes) {
        fcs ^= b;
        for (int i = 0; i < 8; ++i) fcs = (fcs & 1) ? (uint16_t)((fcs >> 1) ^ 0x8408) : (uint16_t)(fcs >> 1);
    }
    return (uint16_t)~fcs;
}

// body: address, control, protocol and payload; every control byte escaped.
inline std::string hdlc_frame(const std::string& body) {
    uint16_t fcs = hdlc_fcs(body);
    std::string raw = body;
    raw += (char)(fcs & 0xff);
    raw += (char)(fcs >> 8);
    std::string out(1, '\x7e');
    for (unsigned char b : raw) {
        if (b == 0x7e || b == 0x7d || b < 0x20) {
            out += '\x7d';
            out += (char)(b ^ 0x20);
        } else {
            out += (char)b;
        }
    }
    return out + '\x7e';
}

// The frames in a byte stream, unescaped, without their FCS; frames whose
// FCS is wrong are left out. The stream may start inside a frame (its
// opening flag shared with the frame before).
inline std::vector<std::string> hdlc_frames(const std::string& line) {
    std::vector<std::string> frames;
    std::string f;
    bool in = true, esc = false;
    for (unsigned char c : line) {
        if (c == 0x7e) {
            if (in && f.size() >= 4 && hdlc_fcs(f.substr(0, f.size() - 2)) ==
                                           (uint16_t)((unsigned char)f[f.size() - 2] | (unsigned char)f.back() << 8))
                frames.push_back(f.substr(0, f.size() - 2));
            f.clear();
            in = true;
            esc = false;
        } else if (in && c == 0x7d) {
            esc = true;
        } else if (in) {
            f += (char)(esc ? c ^ 0x20 : c);
            esc = false;
        }
    }
    return frames;
}
