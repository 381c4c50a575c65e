// Card slot of the console, shared by the ports: the thirteen card port
// routines over the flash emulation. The routines keep the latch and
// chip-enable lines and route each byte on the bus to the emulation as a
// command, an address or data, as the chip would take it; data bytes move
// through a window onto the emulation's bytes, a few instructions each.
#include "card_slot.h"

#include <cstddef>
#include <cstdio>

#include "fw_port.h"
#include "yxsmc.h"
#include "yxstdio/media_internal.h"

namespace {

struct Lines {
    bool cle = false;
    bool ale = false;
    bool chip = false;
    bool write_protect = false;
};

Lines s_lines;
bool s_present = false;

// The data window: while the lines make every byte on the bus a data cycle,
// the emulation lends the slot the bytes the next reads return (where they
// lie in the image) or the place the next writes fill (the page buffer), and
// the read and write routines move a byte through the pointer, as cheap as
// the bus they stand for. The window is settled (the emulation told how many
// bytes went through) and closed before any other cycle, wait or line change
// reaches the chip, so the emulation sees every cycle in its order and a
// program has its data before its confirm. One window is open at a time.
//
// `end` is null while no window is open, and a routine moves a byte only
// while at < end: a card event taken in an interrupt closes the window
// between any two instructions of a routine, and the stale pointer the
// interrupted routine may then store back never reopens it.
struct ReadWindow {
    const unsigned char* at = nullptr;
    const unsigned char* end = nullptr;
    const unsigned char* from = nullptr;
};
struct WriteWindow {
    unsigned char* at = nullptr;
    unsigned char* end = nullptr;
    unsigned char* from = nullptr;
};
ReadWindow s_read;
WriteWindow s_write;
bool s_data_cycle = false;  // a byte on the bus now is a data cycle for the chip

void settle_open() {
    if (s_read.end) {
        const size_t moved = (size_t)(s_read.at - s_read.from);
        s_read = ReadWindow();
        yxsmc_read_done(moved);
    }
    if (s_write.end) {
        const size_t moved = (size_t)(s_write.at - s_write.from);
        s_write = WriteWindow();
        yxsmc_write_done(moved);
    }
}

inline void settle() {
    if (s_read.end || s_write.end) settle_open();
}

bool open_read() {
    size_t n = 0;
    const unsigned char* p = yxsmc_read_window(&n);
    if (!p) return false;
    s_read.from = s_read.at = p;
    s_read.end = p + n;
    return true;
}

bool open_write() {
    size_t n = 0;
    unsigned char* p = yxsmc_write_window(&n);
    if (!p) return false;
    s_write.from = s_write.at = p;
    s_write.end = p + n;
    return true;
}

void lines_changed() {
    settle();
    s_data_cycle = s_present && s_lines.chip && !s_lines.cle && !s_lines.ale;
}

// Addresses are decoded by the geometry of the chip the header names.
void set_geometry_from_header() {
    unsigned char id[2];
    yxsmc_header_id(id);
    udword di = 0;
    if (sm_LookupDevice(id[0], id[1], nullptr, &di) != SM_OK) return;
    const sDEV_INFO& info = s_devInfo[di];
    yxsmc_set_geometry(info.szP, info.PpB, di >= DI_64M);
}

// A byte the open window cannot take: a command, an address, or a data
// cycle that starts a window or that the emulation takes alone.
[[gnu::noinline]] void write_cycle(ubyte data) {
    settle();
    if (!s_present || !s_lines.chip) return;
    if (!s_data_cycle) {
        if (s_lines.cle)
            yxsmc_command(data);
        else
            yxsmc_address(data);
    } else if (open_write()) {
        *s_write.at++ = data;
    } else {
        yxsmc_write(data);
    }
}

[[gnu::noinline]] ubyte read_cycle() {
    settle();
    if (!s_present || !s_lines.chip) return 0xFF;
    if (s_data_cycle && open_read()) return *s_read.at++;
    return yxsmc_read();
}

void card_write(ubyte data) {
    if (s_write.at < s_write.end) {
        *s_write.at++ = data;
        return;
    }
    write_cycle(data);
}

ubyte card_read() {
    if (s_read.at < s_read.end) return *s_read.at++;
    return read_cycle();
}

// The emulated chip is always ready; the wait is a firmware call and so an
// interrupt point of the machine (where a card may be taken out).
void card_busy() {
    settle();
    yxhost_irq_point();
}

void set_line(bool& line, bool on) {
    line = on;
    lines_changed();
}

void card_nothing() {}
void ale_on(int) { set_line(s_lines.ale, true); }
void ale_off(int) { set_line(s_lines.ale, false); }
void cle_on(int) { set_line(s_lines.cle, true); }
void cle_off(int) { set_line(s_lines.cle, false); }
void chip_on(int) { set_line(s_lines.chip, true); }
void chip_off(int) { set_line(s_lines.chip, false); }
void wp_off() { s_lines.write_protect = false; }
void wp_on() { s_lines.write_protect = true; }

template <typename Fn>
yxhost_card_fn slot(Fn fn) {
    return reinterpret_cast<yxhost_card_fn>(fn);
}

}  // namespace

extern "C" {

int yxhost_card_image_check(const unsigned char* head, size_t n, unsigned long long file_size,
                            char* why, size_t why_size) {
    if (file_size < YXSMC_HEADER_SIZE || n < YXSMC_HEADER_SIZE) {
        std::snprintf(why, why_size, "not a card image: %llu bytes, shorter than its %d-byte header",
                      file_size, YXSMC_HEADER_SIZE);
        return -1;
    }
    udword di = 0;
    if (sm_LookupDevice(head[0], head[1], nullptr, &di) != SM_OK) {
        std::snprintf(why, why_size, "not a card image: its header names no known chip (maker 0x%02X, device 0x%02X)",
                      head[0], head[1]);
        return -1;
    }
    for (size_t i = 2; i < YXSMC_HEADER_SIZE; ++i)
        if (head[i] != 0) {
            std::snprintf(why, why_size, "not a card image: header byte %zu is 0x%02X, not 0", i, head[i]);
            return -1;
        }
    const sDEV_INFO& info = s_devInfo[di];
    const unsigned long long need =
        YXSMC_HEADER_SIZE + (unsigned long long)info.PBpV * info.PpB * yxsmc_page_stride(info.szP);
    if (file_size < need) {
        std::snprintf(why, why_size, "not a card image: %llu bytes, shorter than the %llu bytes of its chip",
                      file_size, need);
        return -1;
    }
    if (why_size) why[0] = '\0';
    return 0;
}

int yxhost_card_insert(const char* path) {
    yxhost_card_eject();
    if (yxsmc_open(path) != 0) return -1;
    set_geometry_from_header();
    s_lines = Lines();
    s_present = true;
    lines_changed();
    return 0;
}

int yxhost_card_insert_memory(unsigned char* image, size_t size) {
    yxhost_card_eject();
    yxsmc_attach(image, size, 1, nullptr);
    set_geometry_from_header();
    s_lines = Lines();
    s_present = true;
    lines_changed();
    return 0;
}

void yxhost_card_eject(void) {
    settle();
    if (s_present) yxsmc_close();
    s_present = false;
    lines_changed();
}

int yxhost_card_present(void) {
    return s_present ? 1 : 0;
}

void yxhost_card_routines(yxhost_card_fn table[YXHOST_CARD_ROUTINES]) {
    table[0] = slot(card_write);
    table[1] = slot(card_read);
    table[2] = slot(card_busy);
    table[3] = slot(card_nothing);
    table[4] = slot(card_nothing);
    table[5] = slot(ale_on);
    table[6] = slot(ale_off);
    table[7] = slot(cle_on);
    table[8] = slot(cle_off);
    table[9] = slot(chip_on);
    table[10] = slot(chip_off);
    table[11] = slot(wp_off);
    table[12] = slot(wp_on);
}

}  // extern "C"
