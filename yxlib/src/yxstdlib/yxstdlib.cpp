/* Start-up support: key reading with change detection, the two hardware
   timers, the USB line check, the user-information descrambler, and the
   globals other modules share. */
#include "yxstdlib.h"

#include "yxconfig.h"
#include "yxfw_os.h"
#include "yxmem.h"

YXMEMFUNC yx_mem_func;
YXSTRFUNC yx_str_func;

volatile unsigned yxnet_cticks;
volatile int yxnet_MSPT = 1000;
volatile int yxnet_cur_ms;
unsigned __yxver_for_hw;
unsigned __yxver_for_fw;
void* _timepassed;
void* _reg_io_key_a;
void* _reg_io_key_b;

int _before_out_keydata;
int _yxKEYCHANGED;
int _yxKEYPOLLING;

namespace {

const int kTimer1Freq = 40000;
const unsigned kUsbWaitMs = 30;
const unsigned char kUserInfoKey[8] = YXCFG_USER_INFO_KEY;
const int kUserInfoLen = 16;

// XOR with the previous reading leaves a bit set for each one that differs: 0b0011 then 0b0110
// gives 0b0101. Every call replaces the baseline, so a change shows up in one read only, whichever
// caller makes it.
int read_keys() {
    int now = _VirtualKeyMap(_yxKEYPOLLING);
    _yxKEYCHANGED = _before_out_keydata ^ now;
    _before_out_keydata = now;
    return now;
}

void timer_call(int cmd, int timer, void (*handler)(void), int freq, int tps) {
    tag_timer_reg rec;
    rec.cmd = cmd;
    rec.val_timer = timer;
    rec.evt_handler = handler;
    rec.val_freq = freq;
    rec.val_tps = tps;
    swi_timer_operate(&rec);
}

// XOR is its own inverse, so a second pass restores the scrambled bytes. The buffer must hold 16
// bytes; the 8-byte key is applied twice.
void descramble(unsigned char* p) {
    for (int i = 0; i < kUserInfoLen; ++i) p[i] ^= kUserInfoKey[i % 8];
}

}  // namespace

int YxKeyGet(void) { return read_keys(); }

int YxKeyGetEx(int* data) {
    *data = read_keys();
    return _yxKEYCHANGED;
}

int YxKeyChanged(void) { return _yxKEYCHANGED; }

// With a zero baseline, bits already set at the next read count as changed. The polling count is
// left alone.
void YxKeyInit(void) {
    _before_out_keydata = 0;
    _yxKEYCHANGED = 0;
}

void YxKeyPollingTimeSet(int loop_cnt) { _yxKEYPOLLING = loop_cnt < 1 ? 1 : loop_cnt; }

void _system_timer_init(void) {
    timer_call(0, 0, nullptr, 0, 0);
    timer_call(1, 0, _yx_timer0_int, TMR01_FREQ, TMR0_TPS);
    timer_call(1, 1, _YXOSTickISR, kTimer1Freq, TMR0_TPS);
    timer_call(2, 0, nullptr, 0, 0);
}

void _yx_sdk_init(void) {
    YxKeyInit();
    _system_timer_init();
}

int YxUSBLineCheck(void) {
    unsigned t = YxTickCountGet();
    unsigned s1 = swi_usb_sof_get();
    // Unsigned subtraction survives counter wrap: from 0xFFFFFFF0 to 0x0E is 30. The loop ends
    // only if ticks keep advancing.
    while (YxTickCountGet() - t < kUsbWaitMs) {
    }
    unsigned s2 = swi_usb_sof_get();
    if (s1 == s2) {
        swi_usb_line_reset();
        return 0;
    }
    return 1;
}

// Either pointer may be null; passing one buffer as both would undo the result.
void __decode_user_info(unsigned char* p_id, unsigned char* p_pwd) {
    if (p_id) descramble(p_id);
    if (p_pwd) descramble(p_pwd);
}
