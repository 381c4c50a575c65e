/* Sound font reader: the playing form ".gmf" that the kit's sound-font
 * builder writes.
 *
 *   0 "yxmf", 4 bits (16), 8 sample rate, 12 samples, 16 presets,
 *   20 offset of "def ", 24 "smpl", 28 size of the sample records,
 *   32 sample records (length, data padded to 4), then "def ", its size,
 *   the preset offset table and the preset records: name (16), n, n sample
 *   record offsets, layer count, and per layer its value (2), K (2) and K
 *   key entries of 40 bytes.
 *
 * The check walks every record once and proves that every offset the
 * player will follow stays inside the font, so that note-on reads entries
 * without checking them again. All numbers are little-endian and read byte
 * by byte: the font may lie at any address.
 */
#include "yxsound/midi_internal.h"

namespace {

const uint32_t kKeyEntry = 40;
const uint32_t kSampleArea = 32;

uint32_t rd16(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t rd32(const unsigned char* p) { return rd16(p) | rd16(p + 2) << 16; }

bool tag_is(const unsigned char* p, const char* tag) {
    return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

/* [at, at + n) lies inside [lo, hi), without overflow. */
bool inside(uint32_t at, uint32_t n, uint32_t lo, uint32_t hi) {
    return at >= lo && at <= hi && n <= hi - at;
}

struct Extent {
    const unsigned char* base;
    uint32_t smpl_end; /* end of the sample records */
    uint32_t def_end;  /* end of the definitions */
};

/* A sample record at OFF: its length word and even-length data inside the
   sample area, at an even address for 16-bit reads. */
bool sample_ok(const Extent& x, uint32_t off) {
    if ((off & 1) || !inside(off, 4, kSampleArea, x.smpl_end)) return false;
    uint32_t len = rd32(x.base + off);
    if (len & 1) return false;
    return inside(off + 4, len, kSampleArea, x.smpl_end);
}

bool preset_ok(const Extent& x, uint32_t first, uint32_t off) {
    if (!inside(off, 20, first, x.def_end)) return false;
    const unsigned char* p = x.base + off;
    uint32_t refs = rd32(p + 16);
    uint32_t at = off + 20;
    if (refs > (x.def_end - at) / 4) return false;
    for (uint32_t r = 0; r < refs; ++r)
        if (!sample_ok(x, rd32(x.base + at + 4 * r))) return false;
    at += 4 * refs;
    if (!inside(at, 4, first, x.def_end)) return false;
    uint32_t layers = rd32(x.base + at);
    at += 4;
    for (uint32_t l = 0; l < layers; ++l) {
        if (!inside(at, 4, first, x.def_end)) return false;
        uint32_t keys = rd16(x.base + at + 2);
        at += 4;
        if (keys > (x.def_end - at) / kKeyEntry) return false;
        for (uint32_t k = 0; k < keys; ++k)
            if (rd16(x.base + at + k * kKeyEntry + 2) >= refs) return false;
        at += keys * kKeyEntry;
    }
    return true;
}

/* The offset of the layer count of the preset at OFF. */
uint32_t layers_at(const MidiFont* f, uint32_t off) { return off + 20 + 4 * rd32(f->base + off + 16); }

uint32_t preset_id(const MidiFont* f, uint32_t off) {
    uint32_t at = layers_at(f, off);
    if (rd32(f->base + at) == 0) return 0xFFFFFFFFu;
    return rd16(f->base + at + 4);
}

uint32_t find_preset(const MidiFont* f, uint32_t id) {
    for (uint32_t i = 0; i < f->presets; ++i) {
        uint32_t off = rd32(f->base + f->table + 4 * i);
        if (preset_id(f, off) == id) return off;
    }
    return 0;
}

/* Reads one key entry into a hit. */
void take_entry(const MidiFont* f, uint32_t preset, const unsigned char* e, MidiKeyHit* h) {
    uint32_t sample = rd32(f->base + preset + 20 + 4 * rd16(e + 2));
    h->length = rd32(f->base + sample) / 2;
    h->data = (const short*)(const void*)(f->base + sample + 4);
    h->ratio = rd32(e + 4);
    h->delay = rd32(e + 8);
    h->attack = rd32(e + 12);
    h->attack_slope = rd32(e + 16);
    h->hold = rd32(e + 20);
    h->decay = rd32(e + 24);
    h->decay_slope = rd32(e + 28);
    /* e + 32, the release length, is implied by its slope */
    h->release_slope = rd32(e + 36);
}

}  // namespace

int midi_font_check(const unsigned char* gmf, uint32_t limit, MidiFont* font) {
    if (!gmf || limit < kSampleArea || ((uintptr_t)gmf & 1)) return -1;
    if (!tag_is(gmf, "yxmf") || !tag_is(gmf + 24, "smpl")) return -1;
    uint32_t bits = rd32(gmf + 4), rate = rd32(gmf + 8), presets = rd32(gmf + 16);
    if (bits != 16 || rate < 1000 || rate > 96000) return -1;
    Extent x;
    x.base = gmf;
    uint32_t smpl_size = rd32(gmf + 28);
    if (!inside(kSampleArea, smpl_size, 0, limit)) return -1;
    x.smpl_end = kSampleArea + smpl_size;
    uint32_t def_at = rd32(gmf + 20);
    if (def_at < x.smpl_end || !inside(def_at, 8, 0, limit) || !tag_is(gmf + def_at, "def ")) return -1;
    uint32_t def_size = rd32(gmf + def_at + 4);
    if (!inside(def_at + 8, def_size, 0, limit)) return -1;
    x.def_end = def_at + 8 + def_size;
    if (presets > def_size / 4) return -1;
    uint32_t first = def_at + 8 + 4 * presets;
    for (uint32_t i = 0; i < presets; ++i)
        if (!preset_ok(x, first, rd32(gmf + def_at + 8 + 4 * i))) return -1;
    font->base = gmf;
    font->size = x.def_end;
    font->rate = rate;
    font->presets = presets;
    font->table = def_at + 8;
    return 0;
}

uint32_t midi_font_preset(const MidiFont* f, int bank, int program) {
    if (!f->base || f->presets == 0) return 0;
    uint32_t off = find_preset(f, (uint32_t)(bank * 128 + program));
    if (!off) off = find_preset(f, (uint32_t)(bank * 128));
    if (!off) off = find_preset(f, (uint32_t)program);
    if (!off) off = rd32(f->base + f->table);
    return off;
}

int midi_font_keys(const MidiFont* f, uint32_t preset, int key, MidiKeyHit* hits, int max) {
    if (!f->base || !preset) return 0;
    uint32_t at = layers_at(f, preset);
    uint32_t layers = rd32(f->base + at);
    at += 4;
    int n = 0;
    for (uint32_t l = 0; l < layers && n < max; ++l) {
        uint32_t keys = rd16(f->base + at + 2);
        const unsigned char* e = f->base + at + 4;
        for (uint32_t k = 0; k < keys && n < max; ++k, e += kKeyEntry) {
            if ((int)rd16(e) != key || rd32(e + 4) == 0) continue;
            take_entry(f, preset, e, &hits[n]);
            if (hits[n].length > 0) ++n;
        }
        at += 4 + keys * kKeyEntry;
    }
    return n;
}
