/* netsettings: the stack's parameter record and its loader.

   The record is filled from the application's dial-up options, once by the
   network start and again whenever the stack asks for its parameters. */
#include "yxconfig.h"
#include "yxnet/yxnet_internal.h"

struct nvparam netsettings;

void _yxnet_strlcpy(char* dst, const char* src, unsigned size) {
    if (!size) return;
    unsigned n = _yxnet_strnlen(src, size - 1);
    for (unsigned i = 0; i < n; ++i) dst[i] = src[i];
    dst[n] = 0;
}

unsigned _yxnet_strnlen(const char* s, unsigned max) {
    unsigned n = 0;
    while (n < max && s[n]) ++n;
    return n;
}

/* Milliseconds to the stack's seconds: a shift by 10, as the stack counts
   in units of 1024 ms; negative options give 0 rather than a huge count. */
static unsigned short ms_to_stack_seconds(int ms) {
    if (ms < 0) return 0;
    int s = ms >> 10;
    return (unsigned short)(s > 0xffff ? 0xffff : s);
}

void _yxnet_params_from_options(struct nvparam* nv) {
    for (int i = 0; i < MAXNETS; ++i) {
        nv->ifs[i].ipaddr = 0;
        nv->ifs[i].subnet = 0;
        nv->ifs[i].gateway = 0;
        nv->ifs[i].client_dhcp = 0;
    }
    nv->ppp_ConsoleLog = 0;
    nv->ppp_FileLog = 0;
    nv->ppp_keepalive = 0;
    nv->ppp_client_tmo = ms_to_stack_seconds(yx_inet_opt.yx_ppp_tmo);
    _yxnet_strlcpy(nv->username, yx_inet_opt.yx_userid, sizeof nv->username);
    _yxnet_strlcpy(nv->password, yx_inet_opt.yx_pwd, sizeof nv->password);
    nv->line_tmo = ms_to_stack_seconds(yx_inet_opt.yx_line_tmo);
    nv->loginfile[0] = 0;
    nv->logservefile[0] = 0;
    nv->comport = 1;
    nv->LineProtocol = PPP;
    _yxnet_strlcpy(nv->dial_phone, yx_inet_opt.yx_phone_num, sizeof nv->dial_phone);
    _yxnet_strlcpy(nv->modem_init, yx_inet_opt.yx_modem_init_cmd, sizeof nv->modem_init);
}

int get_nv_params(void) {
    _yxnet_params_from_options(&netsettings);
    for (int i = 0; i < MAXDNSSERVERS; ++i) netsettings.dns_servers[i] = 0;
    ip_addr dns = 0;
    if (in_reshost((char*)YXCFG_NET_DEFAULT_DNS, &dns, 3) == 0) netsettings.dns_servers[0] = dns;
    return 0;
}
