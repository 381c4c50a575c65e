/* PCM mixing kernels: the four channels summed into signed 16-bit units,
   mono or stereo, from 8-bit or 16-bit unsigned samples. The arithmetic is
   stated in yxsound.h; this is plain portable code. */
#include <stdint.h>
#include <string.h>

#include "yxfw_sound.h"

namespace {

/* Frames summed at once in a local accumulator. */
const int kBlock = 96;

/* Widening of one sample to signed 16-bit range. */
struct Sample8 {
    static const int kBytes = 1;
    static int at(const unsigned char* p, int i) { return ((int)p[i] - 128) * 256; }
};

struct Sample16 {
    static const int kBytes = 2;
    static int at(const unsigned char* p, int i) {
        unsigned short w;
        memcpy(&w, p + 2 * i, sizeof w);
        return (int)w - 32768;
    }
};

void free_channel(SNDMIXER* c) {
    c->i_ptr = nullptr;
    c->c_ptr = nullptr;
    c->c_length = 0;
}

/* At the end of its data a repeating channel starts over, any other is
   freed. A channel with no samples at all is freed even when repeating:
   it has nothing to loop. */
void channel_ended(SNDMIXER* c) {
    if (c->repeatflag && c->i_length > 0) {
        c->c_ptr = c->i_ptr;
        c->c_length = c->i_length;
    } else {
        free_channel(c);
    }
}

/* Adds n samples from p to a. 16-bit samples at an even address (as
   every buffer from the heap or a card file holds them) are read as
   halfwords: a processor without unaligned loads would otherwise put each
   together from two bytes. */
template <class S>
void add_samples(int* a, const unsigned char* p, int n) {
    for (int i = 0; i < n; ++i) a[i] += S::at(p, i);
}

template <>
void add_samples<Sample16>(int* a, const unsigned char* p, int n) {
    if (((uintptr_t)p & 1) != 0) {
        for (int i = 0; i < n; ++i) a[i] += Sample16::at(p, i);
        return;
    }
    const unsigned char* q = (const unsigned char*)__builtin_assume_aligned(p, 2);
    for (int i = 0; i < n; ++i) {
        unsigned short w;
        memcpy(&w, q + 2 * i, sizeof w);
        a[i] += (int)w - 32768;
    }
}

/* Adds up to n frames of channel c to acc; returns the frames it gave. */
template <class S>
int add_channel(int* acc, SNDMIXER* c, int n) {
    if (c->c_length <= 0) channel_ended(c);
    int done = 0;
    while (c->i_ptr && done < n) {
        int take = n - done < c->c_length ? n - done : c->c_length;
        const unsigned char* p = c->c_ptr;
        add_samples<S>(acc + done, p, take);
        c->c_ptr += take * S::kBytes;
        c->c_length -= take;
        done += take;
        if (c->c_length == 0) channel_ended(c);
    }
    return done;
}

inline short clip16(int v) {
    if (v < -32768) return -32768;
    if (v > 32767) return 32767;
    return (short)v;
}

template <bool Stereo>
void write_frames(short* out, const int* acc, int n) {
    for (int i = 0; i < n; ++i) {
        short v = clip16(acc[i]);
        if (Stereo) {
            out[2 * i] = v;
            out[2 * i + 1] = v;
        } else {
            out[i] = v;
        }
    }
}

template <class S, bool Stereo>
int mix(short* buf, SNDMIXER* ch, int frames) {
    int written = 0;
    while (frames > 0) {
        int blk = frames < kBlock ? frames : kBlock;
        int acc[kBlock];
        memset(acc, 0, sizeof acc);
        int produced = 0;
        for (int i = 0; i < MAX_PCMCHANNEL; ++i) {
            if (!ch[i].i_ptr) continue;
            int got = add_channel<S>(acc, &ch[i], blk);
            if (got > produced) produced = got;
        }
        write_frames<Stereo>(buf + written, acc, produced);
        written += Stereo ? 2 * produced : produced;
        if (produced < blk) break; /* every channel has ended */
        frames -= blk;
    }
    return written;
}

}  // namespace

int _YxPcmMixingMono8(short* buf, SNDMIXER* ch, int frames) {
    return mix<Sample8, false>(buf, ch, frames);
}

int _YxPcmMixingMono16(short* buf, SNDMIXER* ch, int frames) {
    return mix<Sample16, false>(buf, ch, frames);
}

int _YxPcmMixingStereo8(short* buf, SNDMIXER* ch, int frames) {
    return mix<Sample8, true>(buf, ch, frames);
}

int _YxPcmMixingStereo16(short* buf, SNDMIXER* ch, int frames) {
    return mix<Sample16, true>(buf, ch, frames);
}
