// The packet pool of the console's stack is the big buffers of the network
// start: their count is a limit, their size at most the built-in one. The
// little buffers are its small heap packets, their count a limit too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "lwip/pbuf.h"
#include "net_boot.h"
#include "yxlib.h"
#include "yxlwip_hooks.h"

// The stack's side (yxfw_net.h, which cannot share a file with lwIP's headers).
extern "C" {
extern unsigned bigbufs, bigbufsiz, lilbufs, lilbufsiz;
int ip_startup(void);
}

namespace {

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        net_boot_on_c_library();
    }
};

TEST_F(PoolTest, BigBufferCountLimitsThePool) {
    ASSERT_EQ(YxNetInit(100), YXC_ENET_OK);
    ASSERT_EQ(bigbufs, 20u);
    for (unsigned limit : {20u, 3u}) {
        bigbufs = limit;
        std::vector<pbuf*> taken;
        unsigned before = yxlwip_pool_in_use();
        for (unsigned i = 0; i < limit - before; ++i) {
            pbuf* p = pbuf_alloc(PBUF_RAW, 64, PBUF_POOL);
            ASSERT_NE(p, nullptr) << i;
            taken.push_back(p);
        }
        EXPECT_EQ(pbuf_alloc(PBUF_RAW, 64, PBUF_POOL), nullptr) << "limit " << limit;
        pbuf_free(taken.back());
        taken.back() = pbuf_alloc(PBUF_RAW, 64, PBUF_POOL);
        EXPECT_NE(taken.back(), nullptr) << "a freed buffer is there again";
        for (pbuf* p : taken) pbuf_free(p);
        EXPECT_EQ(yxlwip_pool_in_use(), before);
    }
}

TEST_F(PoolTest, LittleBufferCountLimitsSmallPackets) {
    ASSERT_EQ(YxNetInit(100), YXC_ENET_OK);
    ASSERT_EQ(lilbufs, 20u);
    lilbufs = 3;
    const unsigned before = yxlwip_small_in_use();
    std::vector<pbuf*> taken;
    for (unsigned i = before; i < lilbufs; ++i) {
        pbuf* p = pbuf_alloc(PBUF_TRANSPORT, 16, PBUF_RAM);  // an acknowledgement's size
        ASSERT_NE(p, nullptr) << i;
        taken.push_back(p);
    }
    EXPECT_EQ(pbuf_alloc(PBUF_TRANSPORT, 16, PBUF_RAM), nullptr) << "past the little buffers";
    pbuf* big = pbuf_alloc(PBUF_TRANSPORT, lilbufsiz + 1, PBUF_RAM);
    EXPECT_NE(big, nullptr) << "a packet bigger than a little buffer does not count";
    pbuf_free(big);
    pbuf_free(taken.back());
    taken.back() = pbuf_alloc(PBUF_TRANSPORT, 16, PBUF_RAM);
    EXPECT_NE(taken.back(), nullptr) << "a freed little buffer is there again";
    for (pbuf* p : taken) pbuf_free(p);
    EXPECT_EQ(yxlwip_small_in_use(), before);
    lilbufs = 20;
}

TEST_F(PoolTest, BuffersBiggerThanBuiltInRefuseTheStart) {
    bigbufsiz = PBUF_POOL_BUFSIZE + 1;
    EXPECT_EQ(ip_startup(), -1);
}

} // namespace
