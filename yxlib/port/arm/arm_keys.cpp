// The key pad on the board: the state a key script sets and, in a window,
// the keyboard on the PL050 interface. The emulator's keyboard sends scan
// code set 2 (a break code is F0 before the make code, extended keys come
// after E0); the keys map as in the host runner's window, and Esc ends the
// run as closing the window does.
#include "arm_board.h"
#include "arm_port.h"
#include "arm_run.h"
#include "yxfw_os.h"
#include "yxstdlib.h"

namespace {

int s_script_keys = 0;
int s_board_keys = 0;
bool s_break = false, s_extended = false;

struct ScanKey {
    bool extended;
    unsigned char code;
    int bit;
};
const ScanKey kScanMap[] = {
    {true, 0x6B, YXC_VK_LEFT}, {true, 0x74, YXC_VK_RIGHT}, {true, 0x75, YXC_VK_UP},
    {true, 0x72, YXC_VK_DOWN}, {false, 0x5A, YXC_VK_ENTER}, {true, 0x5A, YXC_VK_ENTER},
    {false, 0x29, YXC_VK_START}, {false, 0x0D, YXC_VK_SELECT}, {false, 0x66, YXC_VK_SELECT},
    {false, 0x05, YXC_VK_F1}, {false, 0x06, YXC_VK_F2}, {false, 0x04, YXC_VK_F3},
    {false, 0x15, YXC_VK_F1}, {false, 0x1D, YXC_VK_F2}, {false, 0x24, YXC_VK_F3},
};
const unsigned char kEsc = 0x76;

void take_code(unsigned char code) {
    if (code == 0xE0) {
        s_extended = true;
        return;
    }
    if (code == 0xF0) {
        s_break = true;
        return;
    }
    bool extended = s_extended, released = s_break;
    s_extended = s_break = false;
    if (!extended && code == kEsc && !released) yxarm_run_end(0);
    for (const ScanKey& k : kScanMap)
        if (k.extended == extended && k.code == code) {
            if (released) s_board_keys &= ~k.bit;
            else s_board_keys |= k.bit;
        }
}

}  // namespace

void yxarm_keys_from_script(int bits) { s_script_keys = bits; }

void yxarm_keys_poll(void) {
    unsigned char b;
    while (yxarm_kmi_receive(&b)) take_code(b);
}

int _VirtualKeyMap(int) { return s_script_keys | s_board_keys; }
