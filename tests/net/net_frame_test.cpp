// PPP frames off the line that carry nothing after their protocol field.
// Flag, 00 00, flag has a good check sequence (the check of no bytes at
// all) and no data byte: the stack must drop it, not read the data buffer
// that a data byte would have allocated, and go on with the next frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "lwip/netif.h"
#include "netif/ppp/ppp.h"
#include "netif/ppp/pppos.h"
#include "net_boot.h"
#include "yxlib.h"
#include "yxlwip_ppp_hooks.h"

namespace {

using Bytes = std::vector<u8_t>;

Bytes g_sent;

u32_t keep_output(ppp_pcb*, u8_t* data, u32_t len, void*) {
    g_sent.insert(g_sent.end(), data, data + len);
    return len;
}
void ignore_status(ppp_pcb*, int, void*) {}

// The frame check sequence of RFC 1662 over `bytes`, low byte first.
Bytes with_fcs(Bytes bytes) {
    u16_t fcs = 0xFFFF;
    for (u8_t b : bytes) {
        fcs ^= b;
        for (int i = 0; i < 8; ++i) fcs = (fcs & 1) ? (fcs >> 1) ^ 0x8408 : fcs >> 1;
    }
    fcs = static_cast<u16_t>(~fcs);
    bytes.push_back(static_cast<u8_t>(fcs & 0xFF));
    bytes.push_back(static_cast<u8_t>(fcs >> 8));
    return bytes;
}

// A frame on the line: flag, the bytes with control characters escaped, flag.
Bytes framed(const Bytes& body) {
    Bytes out{0x7E};
    for (u8_t b : with_fcs(body)) {
        if (b < 0x20 || b == 0x7D || b == 0x7E) {
            out.push_back(0x7D);
            out.push_back(b ^ 0x20);
        } else {
            out.push_back(b);
        }
    }
    out.push_back(0x7E);
    return out;
}

class EmptyFrames : public ::testing::Test {
protected:
    void SetUp() override {
        net_boot_on_c_library();
        ASSERT_EQ(YxNetInit(100), YXC_ENET_OK);
        pcb_ = pppos_create(&netif_, keep_output, ignore_status, nullptr);
        ASSERT_NE(pcb_, nullptr);
        ASSERT_EQ(ppp_listen(pcb_), ERR_OK);
        g_sent.clear();
    }
    void TearDown() override {
        if (pcb_) {
            ppp_close(pcb_, 1);
            ppp_free(pcb_);
        }
    }
    void feed(const Bytes& bytes) { yxlwip_pppos_input(pcb_, bytes.data(), static_cast<int>(bytes.size())); }

    netif netif_{};
    ppp_pcb* pcb_ = nullptr;
};

TEST_F(EmptyFrames, AreDroppedAndTheNextFrameIsAnswered) {
    // Frames whose check sequence is their protocol field: over nothing
    // (00 00), over the address alone, over address and control; each in
    // one read and byte by byte. Control characters come escaped, as the
    // line's receive map asks until LCP agrees another.
    const Bytes empty[] = {framed({}), framed({0xFF}), framed({0xFF, 0x03})};
    for (const Bytes& frame : empty) {
        feed(frame);
        for (u8_t b : frame) feed({b});
    }
    EXPECT_TRUE(g_sent.empty()) << "an empty frame was answered";
    // An LCP Configure-Request with no options still gets its answer.
    feed(framed({0xFF, 0x03, 0xC0, 0x21, 0x01, 0x01, 0x00, 0x04}));
    EXPECT_FALSE(g_sent.empty()) << "the stack stopped answering after the empty frames";
}

}  // namespace
