// Console application for the runner tests: a 0.1 s tone at 0 s and another
// at 1 s (22050 Hz mono), then silence until YxMain returns at 2 s.
#include "sound_fixtures.h"
#include "yxlib.h"

namespace {
alignas(2) unsigned char s_tone[2205];
}

extern "C" void YxMain(void*) {
    for (unsigned i = 0; i < sizeof s_tone; ++i) s_tone[i] = (i / 20) % 2 ? 0xc0 : 0x40;
    if (YxPcmInit(PCM_M22, PCM_8BIT) != 22050) return;
    unsigned start = YxTickCountGet();
    YxPcmPlay((unsigned short*)s_tone, (int)sizeof s_tone, 0);
    while (YxTickCountGet() - start < 1000) YxThreadSleep(5);
    YxPcmPlay((unsigned short*)s_tone, (int)sizeof s_tone, 0);
    while (YxTickCountGet() - start < 2000) YxThreadSleep(5);
}
