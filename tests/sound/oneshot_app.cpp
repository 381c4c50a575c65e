// Console application for the runner tests: plays the one-shot sample at
// 22050 Hz mono, waits until the sound thread has left service, and
// returns.
#include "sound_fixtures.h"
#include "yxlib.h"
#include "yxos/yxos_internal.h"

namespace {
alignas(2) unsigned char s_sample[kOneShotBytes];
}

extern "C" void YxMain(void*) {
    for (int i = 0; i < kOneShotBytes; ++i) s_sample[i] = oneshot_byte(i);
    if (YxPcmInit(PCM_M22, PCM_8BIT) != 22050) return;
    if (YxPcmPlay((unsigned short*)s_sample, kOneShotBytes, 0) != YXC_EPCM_OK) return;
    while (_yx_thread_list[H_THREAD_SOUND].t_state != YXOS_STAT_NO_OPER) YxThreadSleep(1);
}
