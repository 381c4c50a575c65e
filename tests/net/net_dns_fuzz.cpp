// yxnetpeer's DNS answers on arbitrary queries: no read outside the query,
// no write outside the answer buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "peer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<PeerName> names{{"echo.test", 0x010200c0u}, {"a", 0x020200c0u}};
    unsigned char out[600];
    int n = peer_dns_answer(data, (int)size, out, (int)sizeof out, names);
    if (n < 0 || n > (int)sizeof out) __builtin_trap();
    return 0;
}
