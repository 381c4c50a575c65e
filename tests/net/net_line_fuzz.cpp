// The console's stack on arbitrary bytes from the serial line: modem
// replies while it dials, PPP frames once the line is up (the first byte
// chooses which). Nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "yxfw_net.h"
#include "yxhost.h"
#include "yxlib.h"

namespace {

const uint8_t* s_data;
size_t s_len, s_pos;

int fake_getc(int, unsigned char* ch) {
    if (s_pos >= s_len) return 0;
    *ch = s_data[s_pos++];
    return 1;
}

void boot_once() {
    static bool booted;
    if (booted) return;
    booted = true;
    yxhost_boot(nullptr);
    yx_comm_mem.malloc = [](unsigned n) { return std::malloc(n); };
    yx_comm_mem.free = [](void* p) { std::free(p); };
    yx_comm_opt.uart_getc = fake_getc;
    yx_comm_opt.uart_sendc = [](int, unsigned char) {};
    yx_comm_opt.uart_sendready = [](int) { return 1; };
    std::strcpy(yx_inet_opt.yx_userid, "console");
    std::strcpy(yx_inet_opt.yx_pwd, "pw");
    std::strcpy(yx_inet_opt.yx_modem_init_cmd, "ATZ");
    YxNetInit(1000);
}

} // namespace

// No thread runs here: the library is called from the fuzzer's thread.
void YxMain(void*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    boot_once();
    if (size == 0) return 0;
    bool dialling = data[0] & 1;
    std::strcpy(netsettings.dial_phone, dialling ? "5551234" : "");
    if (d_state != D_CONNECTED && ppp_lines[0].ln_connect) ppp_lines[0].ln_connect(0, &ppp_lines[0]);
    s_data = data + 1;
    s_len = size - 1;
    s_pos = 0;
    while (s_pos < s_len) tk_yield();
    yxnet_cticks = yxnet_cticks + 1000; // let the timers run
    tk_yield();
    return 0;
}
