// Card-mode MIDI conversion. Every track gets a reader; the readers are
// visited in file order at each tick, and each one due reads its events
// until its next delta is not 0. Written events carry the ticks since the
// previous written event. Time moves straight to the next tick at which a
// reader is due: the ticks in between would visit every reader without
// reading anything, so skipping them writes the same stream.
#include <algorithm>
#include <limits>

#include "export/array_text.h"
#include "fileio/same_file.h"
#include "midi/midi.h"
#include "sound/sound_source.h"

namespace yx::midi {

namespace {

// The merged stream in either form; counts what it writes.
class StreamWriter {
public:
    explicit StreamWriter(OutFile& out) : out_(out), text_(byte_array_text(out)) {}

    void add_delta(uint64_t ticks) { pending_ += ticks; }

    void event(std::initializer_list<uint8_t> bytes) {
        delta(pending_);
        pending_ = 0;
        for (uint8_t b : bytes) byte(b);
    }
    void tempo(uint32_t value) {
        event({0xF1, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
               static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
    }
    uint64_t pending() const { return pending_; }
    uint32_t written() const { return written_; }

private:
    // A variable-length number: 7 bits per byte, most significant first.
    void delta(uint64_t v) {
        uint8_t tmp[10];
        int k = 0;
        do {
            tmp[k++] = static_cast<uint8_t>(v & 0x7F);
            v >>= 7;
        } while (v);
        while (k--) byte(static_cast<uint8_t>(tmp[k] | (k ? 0x80 : 0)));
    }
    void byte(uint8_t b) {
        if (out_.form() == OutForm::Binary)
            out_.put(b);
        else
            text_.value(b);
        ++written_;
    }

    OutFile& out_;
    ArrayText text_;
    uint64_t pending_ = 0;
    uint32_t written_ = 0;
};

// One track of the source. Reads stop at the track's end or the file's
// end, whichever comes first; a read there ends the track.
struct TrackReader {
    const uint8_t* data;
    size_t pos;
    size_t end;
    uint32_t wait = 0;
    bool ended = false;
    uint8_t running = 0;  // 0: no running status yet

    bool finished() const { return ended || pos >= end; }

    int byte() {
        if (pos >= end) {
            ended = true;
            return -1;
        }
        return data[pos++];
    }
    uint32_t vlq() {
        uint32_t v = 0;
        int b;
        do {
            b = byte();
            if (b < 0) return 0;
            v = (v << 7) | (b & 0x7F);
        } while (b & 0x80);
        return v;
    }
    void skip(uint64_t n) { pos = n >= end - pos ? end : pos + n; }
};

struct Header {
    uint32_t format = 0, tracks = 0, division = 0;
};

void read_event(TrackReader& r, StreamWriter& w, uint32_t division) {
    int b = r.byte();
    if (b < 0) return;
    if (b == 0xF0 || b == 0xF7) {  // system exclusive: skipped
        r.skip(r.vlq());
        return;
    }
    if (b == 0xF2) return r.skip(2);
    if (b == 0xF3) return r.skip(1);
    if (b == 0xFF) {
        int type = r.byte();
        if (type < 0 || type >= 0x80) return;
        if (type == 0x2F) {
            r.ended = true;
        } else if (type == 0x51) {
            r.skip(1);  // the length byte
            int t0 = r.byte(), t1 = r.byte(), t2 = r.byte();
            if (t2 >= 0) w.tempo(tempo_value(uint32_t(t0) << 16 | t1 << 8 | t2, division));
        } else {
            r.skip(r.vlq());
        }
        return;
    }
    if (b >= 0xF0) return;  // other system bytes carry nothing
    uint8_t status;
    int d1;
    if (b >= 0x80) {
        status = static_cast<uint8_t>(b);
        r.running = status;
        d1 = r.byte();
    } else {
        if (!r.running) return;  // data without a status is dropped
        status = r.running;
        d1 = b;
    }
    if (d1 < 0) return;
    const uint8_t key = static_cast<uint8_t>(d1);
    if (status >= 0xC0 && status <= 0xDF) return w.event({status, key});
    int d2 = r.byte();
    if (d2 < 0) return;
    // Under running status a note-on of velocity 0 becomes a note-off; with
    // its own status byte it is kept as it is.
    if (b < 0x80 && (status & 0xF0) == 0x90 && d2 == 0)
        return w.event({static_cast<uint8_t>(0x80 | (status & 0x0F)), key, 0x64});
    w.event({status, key, static_cast<uint8_t>(d2)});
}

Header read_header(const uint8_t* data, size_t n) {
    uint8_t head[14] = {};
    std::copy(data, data + std::min<size_t>(n, 14), head);
    return {sound::be16(head + 8), sound::be16(head + 10), sound::be16(head + 12)};
}

// The track table: the first chunk starts at byte 14 whatever the header
// length says; tags are not checked.
std::vector<TrackReader> read_tracks(const uint8_t* data, size_t n, uint32_t count) {
    std::vector<TrackReader> readers;
    uint64_t pos = 14;
    for (uint32_t t = 0; t < count && pos + 8 <= n; ++t) {
        uint64_t start = pos + 8;
        uint64_t len = sound::be32(data + pos + 4);
        size_t end = static_cast<size_t>(std::min<uint64_t>(start + len, n));
        readers.push_back(TrackReader{data, static_cast<size_t>(start), end});
        pos = start + len;
    }
    return readers;
}

}  // namespace

uint32_t tempo_value(uint32_t tempo_us, uint32_t division) {
    uint64_t tick = tempo_us / (division ? division : 1);  // a zero division counts as 1
    return static_cast<uint32_t>((tick * 10 + 999) / 1000);
}

uint32_t write_converted_sbg(const uint8_t* data, size_t n, OutFile& out, const std::string& name,
                             Progress* progress) {
    Header h = read_header(data, n);
    if (out.form() == OutForm::Binary) {
        out.write("sbg ", 4);
        out.put_u32le(0);
    } else {
        out.textf("const unsigned char %s[] = {\n", name.c_str());
    }
    progress_range(progress, 0, h.tracks);

    StreamWriter w(out);
    std::vector<TrackReader> readers = read_tracks(data, n, h.tracks);
    for (TrackReader& r : readers) r.wait = r.vlq();
    int64_t ended = 0;
    while (!readers.empty()) {
        const uint32_t before = w.written();
        for (TrackReader& r : readers) {
            while (!r.finished() && r.wait == 0) {
                read_event(r, w, h.division);
                if (!r.ended) r.wait = r.vlq();
            }
            if (r.finished()) progress_pos(progress, ++ended);
        }
        std::erase_if(readers, [](const TrackReader& r) { return r.finished(); });
        if (w.written() != before) continue;  // same tick again, as a new pass
        uint32_t step = 1;
        if (!readers.empty()) {
            step = std::numeric_limits<uint32_t>::max();
            for (const TrackReader& r : readers) step = std::min(step, r.wait);
        }
        w.add_delta(step);
        for (TrackReader& r : readers) r.wait -= step;
    }

    if (out.form() == OutForm::Binary) {
        w.event({0xFF});
        out.patch_u32le(4, w.written());
    } else {
        out.text("0x00, 0xFF};\n");
    }
    return w.written();
}

Outcome export_midi(const std::string& source, const std::string& target, OutForm form,
                    Medium medium, Progress* progress) {
    if (same_file(source, target)) return Outcome::failure(kMidiCannotCreate, msg_target_is_source(target));
    std::vector<uint8_t> data;
    if (!sound::read_file(source, data))
        return Outcome::failure(kMidiUnreadable, sound::unreadable_text(source, sound::kMsgUnreadable));
    OutFile out;
    if (!out.open(target, form)) return Outcome::failure(kMidiCannotCreate, msg_cannot_create(target));
    if (medium == Medium::Card)
        write_converted_sbg(data.data(), data.size(), out, array_name_of(target), progress);
    else
        write_raw_sbg(data.data(), data.size(), out, array_name_of(target));
    if (!out.close()) return Outcome::failure(kMidiCannotCreate, msg_cannot_create(target));
    return Outcome::success(kMsgAllDone);
}

}  // namespace yx::midi
