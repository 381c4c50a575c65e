/* Firmware sound services and the PCM mixing kernels the sound module
   relies on. The library only calls them; each port supplies them. */
#ifndef YXFW_SOUND_H
#define YXFW_SOUND_H

#include <stdint.h>

#include "yxsound.h"

YX_BEGIN_C

/* Command bits of tag_iis_info.cmd. */
#define IIS_CMD_TX_ON 0x1
#define IIS_CMD_TX_OFF 0x2
#define IIS_CMD_CLK_ON 0x4
#define IIS_CMD_CLK_OFF 0x8
#define IIS_CMD_RELOAD_ON 0x10
#define IIS_CMD_RELOAD_OFF 0x20
#define IIS_CMD_ADDR_SET 0x40
#define IIS_CMD_SRC_COUNT 0x80
#define IIS_CMD_SRC_SET 0x100
#define IIS_CMD_HW_INIT 0x200
#define IIS_CMD_INT_DIS 0x400
#define IIS_CMD_INT_EN 0x800
#define IIS_CMD_DFT_SET 0x1000
#define IIS_CMD_STOP_SET 0x2000
#define IIS_CMD_PLAY_SET 0x4000
#define IIS_CMD_ENV_SET 0x8000

/* Sound command record. On the console every field is a 32-bit word; the
   two addresses are typed here so that they survive a 64-bit host.
   `stereo` follows the console's seven words: the frame layout the
   environment command sets (0 mono, 1 stereo, left then right). */
typedef struct tag_iis_info {
    int cmd;
    int addr_mode;
    void* mem_addr;        /* SRC_SET: buffer to play */
    void (*isr_func)(void); /* ENV_SET: sound interrupt routine */
    int src_bytes;         /* SRC_COUNT: bytes to play from the buffer */
    int sr_rate;           /* ENV_SET: requested sample rate */
    int reload_flag;
    int stereo;            /* ENV_SET: frame layout */
} tag_iis_info;

/* Units (signed 16-bit) in each of the two mix buffers. */
#define YXFW_SNDBUF_UNITS 192

/* Runs the commands of info->cmd; the environment command returns the real
   sample rate (0 when the rate cannot be used), every other command 0. */
int swi_iis_operate(tag_iis_info* info);

/* Stores the addresses of the firmware's two mix buffers of `units` signed
   16-bit units each in bufs[0] and bufs[1]. */
void swi_set_sndbuffer(short** bufs, int units);

/* Sound interrupt: the interrupted thread goes into _yx_ret_from_rt and the
   sound thread (slot 0) is resumed. */
void _YxIsrSound(void);

/* Mixing kernels: mix up to `frames` frames of every active channel of the
   four in `ch` into buf, advance the channels, restart finished repeating
   channels and free finished others. Result: the 16-bit units written (one
   per frame mono, two stereo), 0 when no channel gave a sample. The
   arithmetic is stated in yxsound.h. */
int _YxPcmMixingMono8(short* buf, SNDMIXER* ch, int frames);
int _YxPcmMixingMono16(short* buf, SNDMIXER* ch, int frames);
int _YxPcmMixingStereo8(short* buf, SNDMIXER* ch, int frames);
int _YxPcmMixingStereo16(short* buf, SNDMIXER* ch, int frames);

/* Synthesizer voice kernels: add the samples of one voice, stepped 16.16
   from sample P at fraction F by STEP, times the gain (G, or GL and GR for
   left and right) into the accumulator from A up to END, two frames a pass
   (END - A is a whole number of pairs: 2 units a pair mono, 4 stereo).
   Result: the fraction position reached. The same arithmetic on every
   port; the console's processor has its own loops for the speed. */
uint32_t _YxVoicePairsMono(const short* p, uint32_t f, uint32_t step, int* a, int* end, int g);
uint32_t _YxVoicePairsStereo(const short* p, uint32_t f, uint32_t step, int* a, int* end, int gl,
                             int gr);

YX_END_C

#endif
