/* Song reader: the two forms of ".sbg" the sound utility writes, and a
 * MIDI file as it is.
 *
 *   converted  "sbg ", S, then S bytes of [delta][event]: 0xFF ends the
 *              song, 0xF1 and a 32-bit tick length in units of 100 us sets
 *              the tempo, anything else is a channel message with its
 *              status byte (the text form declares the bare stream);
 *   raw        "sbg ", N + 4, N, then the N bytes of a MIDI file (the text
 *              form declares N and the file).
 *
 * A MIDI file is read track by track and merged on the fly: the next event
 * is always the earliest pending one, the lower track first at equal
 * ticks, as the converter merges them. Every read is checked against the
 * end of the song, so a damaged song ends early instead of reading on.
 */
#include "yxsound/midi_internal.h"

namespace {

uint32_t be16(const unsigned char* p) { return (uint32_t)p[0] << 8 | p[1]; }
uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
uint32_t le32(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

bool tag_is(const unsigned char* p, const char* tag) {
    return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

const uint32_t kDefaultTempo = 500000; /* us a quarter note, MIDI's default */

/* A variable-length number of at most four bytes; false when the bytes run
   out or do not end. */
bool read_varlen(const unsigned char** pos, const unsigned char* end, uint32_t* out) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (*pos >= end) return false;
        unsigned char b = *(*pos)++;
        v = v << 7 | (b & 0x7F);
        if (!(b & 0x80)) {
            *out = v;
            return true;
        }
    }
    return false;
}

int data_bytes(unsigned char status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

/* The pointer LIMIT bytes past P, or the end of the address space. */
const unsigned char* end_of(const unsigned char* p, uint32_t limit) {
    uintptr_t room = ~(uintptr_t)0 - (uintptr_t)p;
    return room < limit ? p + room : p + limit;
}

/* Waits saturate far beyond any song: a hostile delta or tempo stalls the
   song instead of wrapping the clock. */
const int64_t kWaitCap = (int64_t)1 << 62;

void set_pending(MidiSong* s, unsigned char kind, uint32_t delta) {
    s->pending.kind = kind;
    uint64_t unit = s->tick_unit ? s->tick_unit : 1;
    uint64_t add = delta <= (uint64_t)kWaitCap / unit ? delta * unit : (uint64_t)kWaitCap;
    s->wait = s->wait > kWaitCap - (int64_t)add ? kWaitCap : s->wait + (int64_t)add;
}

void end_song(MidiSong* s) {
    s->ended = 1;
    s->pending.kind = MIDI_EV_END;
}

/* ---- the converted stream ---- */

void read_converted(MidiSong* s) {
    uint32_t delta;
    if (!read_varlen(&s->pos, s->end, &delta) || s->pos >= s->end) return end_song(s);
    unsigned char b = *s->pos++;
    MidiEvent& e = s->pending;
    if (b == 0xF1) {
        if (s->end - s->pos < 4) return end_song(s);
        e.tempo = le32(s->pos);
        s->pos += 4;
        return set_pending(s, MIDI_EV_TEMPO, delta);
    }
    if (b < 0x80 || b > 0xEF) {
        /* 0xFF closes the stream; anything else has no place in it. */
        set_pending(s, MIDI_EV_END, delta);
        s->ended = 1;
        return;
    }
    int n = data_bytes(b);
    if (s->end - s->pos < n) return end_song(s);
    e.status = b;
    e.d1 = s->pos[0] & 0x7F;
    e.d2 = n == 2 ? s->pos[1] & 0x7F : 0;
    s->pos += n;
    set_pending(s, MIDI_EV_CHANNEL, delta);
}

/* ---- a MIDI file ---- */

bool skip(MidiTrack* t, uint32_t n) {
    if ((uint32_t)(t->end - t->pos) < n) return false;
    t->pos += n;
    return true;
}

/* Reads the track's next event; true when it is one the player uses. A
   track that runs out or ends is marked ended. */
bool track_event(MidiTrack* t, MidiEvent* e) {
    if (t->pos >= t->end) return t->ended = 1, false;
    unsigned char b = *t->pos++;
    uint32_t len;
    if (b == 0xFF) {
        if (t->pos >= t->end) return t->ended = 1, false;
        unsigned char type = *t->pos++;
        if (!read_varlen(&t->pos, t->end, &len)) return t->ended = 1, false;
        if (type == 0x2F) return t->ended = 1, false;
        const unsigned char* data = t->pos;
        if (!skip(t, len)) return t->ended = 1, false;
        if (type != 0x51 || len < 3) return false;
        e->kind = MIDI_EV_TEMPO;
        e->tempo = (uint32_t)data[0] << 16 | (uint32_t)data[1] << 8 | data[2];
        return true;
    }
    if (b == 0xF0 || b == 0xF7) {
        if (!read_varlen(&t->pos, t->end, &len) || !skip(t, len)) t->ended = 1;
        return false;
    }
    if (b >= 0xF0) {
        if (!skip(t, b == 0xF2 ? 2 : b == 0xF3 ? 1 : 0)) t->ended = 1;
        return false;
    }
    unsigned char status = b;
    if (b < 0x80) {
        if (!t->running) return false; /* a data byte with no status */
        status = t->running;
        --t->pos;
    }
    t->running = status;
    int n = data_bytes(status);
    if ((int)(t->end - t->pos) < n) return t->ended = 1, false;
    e->kind = MIDI_EV_CHANNEL;
    e->status = status;
    e->d1 = t->pos[0] & 0x7F;
    e->d2 = n == 2 ? t->pos[1] & 0x7F : 0;
    t->pos += n;
    return true;
}

void track_next_delta(MidiTrack* t) {
    uint32_t delta;
    if (t->ended) return;
    if (!read_varlen(&t->pos, t->end, &delta)) {
        t->ended = 1;
        return;
    }
    t->next_tick += delta;
}

/* The event's tick is kept apart from the track's: the track's clock moves
   on when its next delta is read. */
void read_raw_event(MidiSong* s) {
    for (;;) {
        MidiTrack* next = nullptr;
        uint32_t last_end = s->tick;
        for (int i = 0; i < s->tracks; ++i) {
            MidiTrack* t = &s->track[i];
            if (t->ended) {
                if (t->next_tick > last_end) last_end = t->next_tick;
            } else if (!next || t->next_tick < next->next_tick) {
                next = t;
            }
        }
        if (!next) {
            uint32_t delta = last_end - s->tick;
            s->tick = last_end;
            set_pending(s, MIDI_EV_END, delta);
            s->ended = 1;
            return;
        }
        uint32_t at = next->next_tick;
        MidiEvent e;
        bool used = track_event(next, &e);
        track_next_delta(next);
        if (!used) continue;
        uint32_t delta = at - s->tick;
        s->tick = at;
        s->pending = e;
        set_pending(s, e.kind, delta);
        return;
    }
}

void read_next(MidiSong* s) {
    if (s->ended) return end_song(s);
    if (s->raw)
        read_raw_event(s);
    else
        read_converted(s);
}

void set_tempo(MidiSong* s, uint32_t tempo) {
    if (tempo > 0xFFFFFFu) tempo = 0xFFFFFFu;
    if (s->raw) {
        if (s->division & 0x8000) return; /* time code: tempo plays no part */
        s->tick_unit = (uint64_t)(tempo ? tempo : 1) * s->rate;
    } else {
        s->tick_unit = (uint64_t)(tempo ? tempo : 1) * 100u * s->rate;
    }
}

int open_midi(MidiSong* s, const unsigned char* p, uint32_t n) {
    if (n < 14 || !tag_is(p, "MThd")) return -1;
    uint32_t hlen = be32(p + 4), format = be16(p + 8), tracks = be16(p + 10);
    s->division = be16(p + 12);
    if (hlen < 6 || hlen > n - 8 || format > 1 || s->division == 0) return -1;
    s->raw = 1;
    s->tracks = 0;
    uint32_t at = 8 + hlen;
    while (s->tracks < YXCFG_MIDI_TRACKS && (uint32_t)s->tracks < tracks && n - at >= 8) {
        uint32_t len = be32(p + at + 4);
        const unsigned char* data = p + at + 8;
        uint32_t room = n - at - 8;
        if (tag_is(p + at, "MTrk")) {
            MidiTrack* t = &s->track[s->tracks++];
            t->pos = data;
            t->end = data + (len < room ? len : room);
            t->next_tick = 0;
            t->running = 0;
            t->ended = 0;
            track_next_delta(t);
        }
        if (len >= room) break;
        at += 8 + len;
    }
    if (s->division & 0x8000) {
        uint32_t fps = (uint32_t)(-(int)(signed char)(s->division >> 8));
        uint32_t sub = s->division & 0xFF;
        if (fps == 0 || sub == 0) return -1;
        s->tick_unit = s->rate;
        s->frame_unit = (uint64_t)fps * sub;
    } else {
        s->frame_unit = (uint64_t)s->division * 1000000u;
        set_tempo(s, kDefaultTempo);
    }
    return 0;
}

void open_converted(MidiSong* s, const unsigned char* p, uint32_t n) {
    s->raw = 0;
    s->pos = p;
    s->end = end_of(p, n);
    s->frame_unit = 1000000u;
    set_tempo(s, YXCFG_MIDI_DEFAULT_TICK);
}

}  // namespace

int midi_song_open(MidiSong* s, const unsigned char* src, uint32_t limit, uint32_t rate) {
    if (!src || rate == 0) return -1;
    s->ended = 0;
    s->tick = 0;
    s->wait = 0;
    s->rate = rate;
    s->pending = MidiEvent{};
    int rc = 0;
    if (limit >= 16 && tag_is(src, "sbg ") && tag_is(src + 12, "MThd") && le32(src + 4) == le32(src + 8) + 4) {
        uint32_t n = le32(src + 8);
        rc = open_midi(s, src + 12, n < limit - 12 ? n : limit - 12);
    } else if (limit >= 8 && tag_is(src, "sbg ")) {
        uint32_t n = le32(src + 4);
        open_converted(s, src + 8, n < limit - 8 ? n : limit - 8);
    } else if (limit >= 8 && tag_is(src + 4, "MThd")) {
        uint32_t n = le32(src);
        rc = open_midi(s, src + 4, n < limit - 4 ? n : limit - 4);
    } else if (limit >= 4 && tag_is(src, "MThd")) {
        rc = open_midi(s, src, limit);
    } else {
        open_converted(s, src, limit);
    }
    if (rc != 0) return rc;
    read_next(s);
    return 0;
}

int midi_song_frames_to_event(const MidiSong* s, int cap) {
    if (s->wait <= 0) return 0;
    uint64_t w = (uint64_t)s->wait;
    if (w >= (uint64_t)cap * s->frame_unit) return cap;
    return (int)((w + s->frame_unit - 1) / s->frame_unit);
}

void midi_song_advance(MidiSong* s, int frames) { s->wait -= (int64_t)frames * (int64_t)s->frame_unit; }

MidiEvent midi_song_take(MidiSong* s) {
    MidiEvent e = s->pending;
    if (e.kind == MIDI_EV_END) return e;
    if (e.kind == MIDI_EV_TEMPO) set_tempo(s, e.tempo);
    read_next(s);
    return e;
}
