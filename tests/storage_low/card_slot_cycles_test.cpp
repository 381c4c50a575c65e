// The card slot's data path against the flash emulation taking every cycle
// singly: random transactions of command, address and data cycles, with
// line changes, waits and stray bytes inside the data runs, must read the
// same bytes and leave the same image, operation count and power state
// either way, on both page sizes, with a flipped bit, a torn power cut and
// an image shorter than its chip.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "card_slot.h"
#include "yxsmc.h"

namespace {

// The routines as the chip driver calls them.
struct Routines {
    void (*write)(unsigned char);
    unsigned char (*read)();
    void (*busy)();
    void (*line[6])(int);  // ALE on/off, CLE on/off, chip on/off
};

Routines slot_routines() {
    yxhost_card_fn t[YXHOST_CARD_ROUTINES];
    yxhost_card_routines(t);
    Routines r;
    r.write = reinterpret_cast<void (*)(unsigned char)>(t[0]);
    r.read = reinterpret_cast<unsigned char (*)()>(t[1]);
    r.busy = t[2];
    for (int i = 0; i < 6; ++i) r.line[i] = reinterpret_cast<void (*)(int)>(t[5 + i]);
    return r;
}

enum Line { ALE_ON, ALE_OFF, CLE_ON, CLE_OFF, CHIP_ON, CHIP_OFF };

// One bus: the slot's routines, or a model of the lines in front of the
// emulation's single cycles (what the slot stands for).
class Bus {
public:
    explicit Bus(bool through_slot) : slot_(through_slot), r_(slot_routines()) {}

    void line(Line l) {
        if (slot_) {
            r_.line[l](0);
            return;
        }
        switch (l) {
        case ALE_ON: ale_ = true; break;
        case ALE_OFF: ale_ = false; break;
        case CLE_ON: cle_ = true; break;
        case CLE_OFF: cle_ = false; break;
        case CHIP_ON: chip_ = true; break;
        case CHIP_OFF: chip_ = false; break;
        }
    }
    void write(unsigned char b) {
        if (slot_) return r_.write(b);
        if (!chip_) return;
        if (cle_)
            yxsmc_command(b);
        else if (ale_)
            yxsmc_address(b);
        else
            yxsmc_write(b);
    }
    unsigned char read() {
        if (slot_) return r_.read();
        return chip_ ? yxsmc_read() : 0xFF;
    }
    void busy() {
        if (slot_) r_.busy();
    }

private:
    bool slot_;
    Routines r_;
    bool ale_ = false, cle_ = false, chip_ = false;
};

struct Rng {
    uint32_t s;
    uint32_t next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

struct Geometry {
    unsigned device, page_size, pages_per_block, pages;
};

// Interruptions a data run meets at random: a line raised and dropped, a
// wait, the chip deselected and selected again.
void disturb(Bus& bus, Rng& rng) {
    switch (rng.below(4)) {
    case 0:
        bus.line(ALE_ON);
        bus.line(ALE_OFF);
        break;
    case 1:
        bus.busy();
        break;
    case 2:
        bus.line(CHIP_OFF);
        if (rng.below(2)) bus.write((unsigned char)rng.next());  // lost: no chip selected
        if (rng.below(2)) bus.read();
        bus.line(CHIP_ON);
        break;
    default:
        bus.line(CLE_ON);
        bus.line(CLE_OFF);
        break;
    }
}

void address(Bus& bus, unsigned column, unsigned long page, int column_cycles, int page_cycles) {
    bus.line(ALE_ON);
    if (column_cycles) bus.write((unsigned char)column);
    for (int i = 0; i < page_cycles; ++i) bus.write((unsigned char)(page >> (8 * i)));
    bus.line(ALE_OFF);
}

void command(Bus& bus, unsigned char c) {
    bus.line(CLE_ON);
    bus.write(c);
    bus.line(CLE_OFF);
}

// Runs `count` random transactions; every byte read goes into `reads`.
void transactions(Bus& bus, const Geometry& g, uint32_t seed, int count, std::vector<unsigned char>& reads) {
    Rng rng{seed};
    const unsigned stride = g.page_size + g.page_size / 32;
    const int page_cycles = g.pages > 65536 ? 3 : 2;
    const unsigned long blocks = g.pages / g.pages_per_block;
    bus.line(CHIP_ON);
    for (int t = 0; t < count; ++t) {
        // Mostly the first blocks, so reads meet what was programmed; now
        // and then the last ones and a few pages beyond the chip, or any.
        unsigned long page;
        const unsigned where = rng.below(8);
        if (where < 5)
            page = rng.below(3 * g.pages_per_block);
        else if (where < 7)
            page = (blocks - 2) * g.pages_per_block + rng.below(2 * g.pages_per_block + 4);
        else
            page = rng.below(g.pages);
        const unsigned kind = rng.below(8);
        if (kind < 4) {  // read: first half, second half, redundant bytes
            static const unsigned char cmds[] = {0x00, 0x01, 0x50, 0x00};
            const unsigned char cmd = g.page_size == 256 && kind == 1 ? 0x00 : cmds[kind];
            command(bus, cmd);
            address(bus, rng.below(256), page, 1, page_cycles);
            bus.busy();
            const unsigned n = rng.below(3) ? rng.below(stride + 1) : rng.below(3 * stride);
            for (unsigned i = 0; i < n; ++i) {
                if (rng.below(200) == 0) disturb(bus, rng);
                reads.push_back(bus.read());
            }
        } else if (kind < 7) {  // program, now and then cut short, overlong or with a stray read
            command(bus, 0x00);
            command(bus, 0x80);
            address(bus, rng.below(4) ? 0 : rng.below(256), page, 1, page_cycles);
            const unsigned n = rng.below(4) ? stride : rng.below(stride + 40);
            for (unsigned i = 0; i < n; ++i) {
                if (rng.below(300) == 0) disturb(bus, rng);
                if (rng.below(400) == 0) reads.push_back(bus.read());
                bus.write((unsigned char)rng.next());
            }
            if (rng.below(8)) command(bus, 0x10);
            bus.busy();
            command(bus, 0x70);
            reads.push_back(bus.read());
        } else {  // erase
            command(bus, 0x60);
            address(bus, 0, page - page % g.pages_per_block, 0, page_cycles);
            command(bus, 0xD0);
            bus.busy();
            command(bus, 0x70);
            reads.push_back(bus.read());
        }
        if (rng.below(16) == 0) {  // identification
            command(bus, 0x90);
            address(bus, 0, 0, 1, 0);
            for (int i = 0; i < 3; ++i) reads.push_back(bus.read());
        }
    }
    bus.line(CHIP_OFF);
}

struct Outcome {
    std::vector<unsigned char> reads, image;
    unsigned long ops;
    int power_lost;
};

struct Case {
    const char* name;
    Geometry g;
    size_t cut_bytes;  // the image is this much shorter than its chip
    long flip_page;    // a flipped bit in this page's bytes, or -1
    unsigned long power_cut_after;
};

Outcome run(const Case& c, bool through_slot, uint32_t seed) {
    const unsigned stride = c.g.page_size + c.g.page_size / 32;
    std::vector<unsigned char> image(1024 + (size_t)c.g.pages * stride - c.cut_bytes);
    Rng fill{seed ^ 0x5A5A5A5Au};
    for (size_t i = 1024; i < image.size(); ++i) image[i] = fill.below(4) ? 0xFF : (unsigned char)fill.next();
    image[0] = 0xEC;
    image[1] = (unsigned char)c.g.device;
    if (through_slot) {
        yxhost_card_insert_memory(image.data(), image.size());
    } else {
        yxsmc_attach(image.data(), image.size(), 1, nullptr);
        yxsmc_set_geometry(c.g.page_size, c.g.pages_per_block, c.g.pages > 65536);
    }
    if (c.flip_page >= 0) yxsmc_fault_flip_bit(1024 + (size_t)c.flip_page * stride + 77, 5);
    if (c.power_cut_after) yxsmc_fault_power_cut(c.power_cut_after, 1);
    Bus bus(through_slot);
    Outcome out;
    transactions(bus, c.g, seed, 600, out.reads);
    out.ops = yxsmc_op_count();
    out.power_lost = yxsmc_power_lost();
    if (through_slot)
        yxhost_card_eject();
    else
        yxsmc_close();
    out.image = image;
    return out;
}

TEST(CardSlotCycles, DataWindowsMatchSingleCycles) {
    // Devices: 0x6E 1 MB of 256-byte pages, 0x73 16 MB of 512-byte pages;
    // the transactions pick pages across the whole chip, so only a few
    // blocks of it are touched.
    const Case cases[] = {
        {"256-byte pages", {0x6E, 256, 16, 4096}, 0, -1, 0},
        {"512-byte pages", {0x73, 512, 32, 32768}, 0, -1, 0},
        {"flipped bit", {0x6E, 256, 16, 4096}, 0, 9, 0},
        {"torn power cut", {0x6E, 256, 16, 4096}, 0, -1, 120},
        {"image shorter than its chip", {0x6E, 256, 16, 4096}, 264 * 2 + 100, -1, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            const Outcome slot = run(c, true, seed);
            const Outcome single = run(c, false, seed);
            ASSERT_EQ(slot.reads.size(), single.reads.size());
            EXPECT_EQ(slot.reads, single.reads);
            EXPECT_TRUE(slot.image == single.image);
            EXPECT_EQ(slot.ops, single.ops);
            EXPECT_EQ(slot.power_lost, single.power_lost);
        }
    }
}

// A card taken out in the middle of a data run ends the run: the reads that
// follow are an empty slot's 0xFF, the writes go nowhere, and a card put
// back takes no byte of the interrupted program.
TEST(CardSlotCycles, EjectInsideADataRun) {
    const Geometry g{0x6E, 256, 16, 4096};
    std::vector<unsigned char> image(1024 + (size_t)g.pages * 264, 0xFF);
    image[0] = 0xEC;
    image[1] = (unsigned char)g.device;
    for (size_t i = 0; i < 264; ++i) image[1024 + 264 * 3 + i] = (unsigned char)(i * 7);
    const std::vector<unsigned char> before = image;
    Bus bus(true);

    yxhost_card_insert_memory(image.data(), image.size());
    bus.line(CHIP_ON);
    command(bus, 0x00);
    address(bus, 10, 3, 1, 2);
    EXPECT_EQ(bus.read(), 70);
    EXPECT_EQ(bus.read(), 77);
    yxhost_card_eject();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bus.read(), 0xFF);

    yxhost_card_insert_memory(image.data(), image.size());
    bus.line(CHIP_ON);
    command(bus, 0x80);
    address(bus, 0, 5, 1, 2);
    for (int i = 0; i < 100; ++i) bus.write(0x11);
    yxhost_card_eject();
    for (int i = 0; i < 100; ++i) bus.write(0x22);
    yxhost_card_insert_memory(image.data(), image.size());
    bus.line(CHIP_ON);
    for (int i = 0; i < 64; ++i) bus.write(0x33);
    command(bus, 0x10);
    bus.line(CHIP_OFF);
    yxhost_card_eject();
    EXPECT_TRUE(image == before);
}

}  // namespace
