// The console build of the chip driver over recording port hooks: command,
// address and data cycles as a chip sees them, identification retries,
// count checks before any cycle, and the status wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_machine.h"
#include "yxstdio/media_internal.h"

namespace {

// A bus recorder standing in for the chip.
struct Bus {
    std::string log;  // "C00 A12 ... R4" (R: how many data bytes were read in a row)
    bool cle = false, ale = false;
    ubyte id[2] = {0xEC, 0x75};
    // Bit 6 set means ready and bit 0 clear means no failure, so operations succeed unless a test
    // changes this.
    ubyte status = 0x40;
    ubyte cmd = 0xFF;
    int id_pos = 0, reads = 0, id_commands = 0;

    // Reads are only counted as they happen, since the length of a run is known when something
    // else follows. Whatever appends to the log or looks at it has to flush first, or the run
    // would be missing or turn up later.
    void flush_reads() {
        if (reads) log += "R" + std::to_string(reads) + " ";
        reads = 0;
    }
};
// The port hooks are plain functions without a context argument, so the recorder they share has to
// be global.
Bus s_bus;

std::string hex(ubyte b) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string{digits[b >> 4], digits[b & 15]};
}

// The raised line decides what a byte is, with CLE tested before ALE. Data bytes add a bare W
// without value or space, so 528 of them run straight into the next entry, as in "WWWC10 ".
void bus_write(ubyte b) {
    s_bus.flush_reads();
    if (s_bus.cle) {
        s_bus.cmd = b;
        s_bus.id_pos = 0;
        if (b == 0x90) s_bus.id_commands++;
        s_bus.log += "C" + hex(b) + " ";
    } else if (s_bus.ale) {
        s_bus.log += "A" + hex(b) + " ";
    } else {
        s_bus.log += "W";
    }
}

ubyte bus_read() {
    s_bus.reads++;
    // Each command rewinds `id_pos`, so every 0x90 starts again at the maker code; reads past the
    // second byte give 0xFF.
    if (s_bus.cmd == 0x90) return s_bus.id_pos < 2 ? s_bus.id[s_bus.id_pos++] : 0xFF;
    if (s_bus.cmd == 0x70) return s_bus.status;
    return 0xFF;
}

void bus_nothing() {}
void ale_on(int) { s_bus.ale = true; }
void ale_off(int) { s_bus.ale = false; }
void cle_on(int) { s_bus.cle = true; }
void cle_off(int) { s_bus.cle = false; }
// Chip selection leaves no trace in the log, so these tests don't check it.
void chip(int) {}

class ChipCycles : public ::testing::Test {
protected:
    // Also called directly by tests that loop over chips, to give each row a new recorder and to
    // drop the identification of the chip before it.
    void SetUp() override {
        yxtest_boot_library();
        // The position in the table decides which operation a hook serves: write, read, then ALE
        // on and off, CLE on and off and chip on and off from index 5. The casts only make the
        // types fit; each hook must be called through its real signature.
        const SM_PORT_FN table[SM_PORT_HOOK_COUNT] = {
            reinterpret_cast<SM_PORT_FN>(bus_write), reinterpret_cast<SM_PORT_FN>(bus_read), bus_nothing,
            bus_nothing, bus_nothing, reinterpret_cast<SM_PORT_FN>(ale_on), reinterpret_cast<SM_PORT_FN>(ale_off),
            reinterpret_cast<SM_PORT_FN>(cle_on), reinterpret_cast<SM_PORT_FN>(cle_off),
            reinterpret_cast<SM_PORT_FN>(chip), reinterpret_cast<SM_PORT_FN>(chip), bus_nothing, bus_nothing};
        sm_PortHooksSet(table);
        s_bus = Bus();
        smbBufPoolInit();
        sm_IOInitDefaultValue();
        sm_LPTInitDefaultValue();
    }
    void TearDown() override { sm_LPTInitDefaultValue(); }

    // Identifies the chip, then starts a fresh log.
    void identify(ubyte maker, ubyte device) {
        s_bus.id[0] = maker;
        s_bus.id[1] = device;
        ubyte id[2];
        // A failed ASSERT leaves only this helper; the calling test records the failure and
        // carries on.
        ASSERT_EQ(smpFlashReadID(0, id, 2), SM_OK);
        // The two identification reads are still pending here. Without the flush they would appear
        // as an R2 at the head of the next log.
        s_bus.flush_reads();
        s_bus.log.clear();
    }
    std::string log() {
        s_bus.flush_reads();
        return s_bus.log;
    }
};

TEST_F(ChipCycles, IdentificationUsesReadId) {
    s_bus.id[0] = 0x98;
    s_bus.id[1] = 0x79;
    ubyte id[2] = {0, 0};
    ASSERT_EQ(smpFlashReadID(0, id, 2), SM_OK);
    EXPECT_EQ(id[0], 0x98);
    EXPECT_EQ(id[1], 0x79);
    EXPECT_EQ(sm_DeviceIndex(0), (udword)DI_128M);
    // "C90 A00 R2 " is 11 characters; only this prefix is compared, so later cycles don't matter.
    EXPECT_EQ(log().substr(0, 11), "C90 A00 R2 ");
}

TEST_F(ChipCycles, AddressCyclesByPageSizeAndCapacity) {
    struct Case {
        const char* what;
        ubyte maker, device;
        udword addr;
        std::string expect;
    };
    // The sum is 0x68AD11. Its low byte gives A11, the shift by 9 gives A56, by 17 A34 and by 25
    // A00; bit 8 appears in no cycle. With 256-byte pages the page starts at bit 8 instead, so
    // 0x1F321 is column 0x21 of page 0x1F3.
    const udword a = 0x0345678u * 2 + 0x21;  // column 0x21 within some page
    const Case cases[] = {
        {"32M: three cycles", 0xEC, 0x75, a, "C00 A" + hex((ubyte)a) + " A" + hex((ubyte)(a >> 9)) + " A" +
                                                 hex((ubyte)(a >> 17)) + " R4 "},
        {"128M: four cycles", 0x98, 0x79, a, "C00 A" + hex((ubyte)a) + " A" + hex((ubyte)(a >> 9)) + " A" +
                                                 hex((ubyte)(a >> 17)) + " A" + hex((ubyte)(a >> 25)) + " R4 "},
        {"1M: 256-byte pages", 0xEC, 0x6E, 0x1F321, "C00 A21 AF3 A01 R4 "},
    };
    for (const Case& c : cases) {
        SetUp();
        identify(c.maker, c.device);
        ubyte buf[4];
        ASSERT_EQ(smpFlashReadPage(0, c.addr, buf, 4), SM_OK) << c.what;
        EXPECT_EQ(log(), c.expect) << c.what;
    }
}

TEST_F(ChipCycles, ProgramEraseAndSecondHalfRead) {
    identify(0xEC, 0x73);  // 16 MB
    ubyte data[512], spare[16], buf[8];
    ASSERT_EQ(smpFlashWriteSector(0, 0x21, data, spare), SM_OK);
    // The write takes a sector number, here page 0x21, and sends 512 + 16 bytes in one run. The
    // status is read twice after the program.
    std::string program = "C00 C80 A00 A21 A00 " + std::string(528, 'W') + "C10 C70 R1 C70 R1 ";
    EXPECT_EQ(log(), program);
    s_bus.log.clear();
    // The erase takes a byte address: block 3 starts at page 3 * 32 = 0x60. It sends page cycles
    // only, no column.
    ASSERT_EQ(smpFlashEraseBlock(0, 3 * 32 * 512), SM_OK);
    EXPECT_EQ(log(), "C60 A60 A00 CD0 C70 R1 C70 R1 ");
    s_bus.log.clear();
    // Byte 300 lies in the second half of page 1. Command 01 selects that half, and the column is
    // 300 - 256 = 0x2C.
    ASSERT_EQ(smpFlashReadPage2(0, 0x200 + 300, buf, 8), SM_OK);
    EXPECT_EQ(log(), "C01 A" + hex((ubyte)(0x200 + 300)) + " A01 A00 R8 ");
    s_bus.log.clear();
    ASSERT_EQ(smpFlashReadSpare(0, 0x400, buf, 8), SM_OK);
    EXPECT_EQ(log(), "C50 A00 A02 A00 R8 ");
}

// A sector with its redundant bytes: one read command a page, the data and
// the redundant bytes read on in one run.
TEST_F(ChipCycles, SectorWithSpareIsOneReadCommandAPage) {
    struct Case {
        const char* what;
        ubyte device;
        std::string expect;
    };
    // Sector 0x21 is page 33 on the first chip. With 256-byte pages it is pages 66 and 67, 0x42
    // and 0x43, each read as 256 + 8 bytes.
    const Case cases[] = {
        {"512-byte pages", 0x73, "C00 A00 A21 A00 R528 "},
        {"256-byte pages", 0x6E, "C00 A00 A42 A00 R264 C00 A00 A43 A00 R264 "},
    };
    for (const Case& c : cases) {
        SetUp();
        identify(0xEC, c.device);
        ubyte data[512], spare[16];
        ASSERT_EQ(smpFlashReadSectorWithSpare(0, 0x21, data, spare), SM_OK) << c.what;
        EXPECT_EQ(log(), c.expect) << c.what;
    }
}

TEST_F(ChipCycles, RefusedCountsIssueNoCycle) {
    identify(0xEC, 0x73);
    ubyte buf[600];
    // 528 is the largest count accepted, data plus redundant bytes; the refusals below start one
    // byte past each limit.
    EXPECT_EQ(smpFlashReadPage(0, 0, buf, 528), SM_OK);
    // Called for its flush alone, so that the 528 reads don't end up in the log that must stay
    // empty.
    log();
    s_bus.log.clear();
    EXPECT_EQ(smpFlashReadPage(0, 0, buf, 529), ERR_INVALID_PARAM);
    EXPECT_EQ(smpFlashReadSpare(0, 0, buf, 17), ERR_INVALID_PARAM);
    EXPECT_EQ(log(), "");
}

TEST_F(ChipCycles, UnknownChipRetriesIdentificationEveryTime) {
    s_bus.id[0] = 0x11;
    ubyte buf[4];
    // A failed identification is not remembered: each call, the erase included, sends exactly one
    // more 0x90.
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(smpFlashReadPage(0, 0, buf, 4), ERR_CARD_NOT_DETECTED);
        EXPECT_EQ(s_bus.id_commands, i);
    }
    EXPECT_EQ(smpFlashEraseBlock(0, 0), ERR_CARD_NOT_DETECTED);
    EXPECT_EQ(s_bus.id_commands, 4);
}

TEST_F(ChipCycles, StatusWait) {
    identify(0xEC, 0x73);
    struct Case {
        ubyte status;
        ERR_CODE expect;
    };
    // 0x41 is ready with the failure bit set, and 0xC0 shows that bit 7 is ignored. 0x01 never
    // becomes ready, so the wait runs out and the timeout is reported, not the failure bit.
    const Case cases[] = {{0x40, SM_OK}, {0x41, ERR_FLASH_STATUS}, {0xC0, SM_OK}, {0x01, ERR_SM_TIMEOUT}};
    for (const Case& c : cases) {
        s_bus.status = c.status;
        EXPECT_EQ(smpFlashEraseBlock(0, 0), c.expect) << std::hex << (int)c.status;
    }
}

TEST_F(ChipCycles, ShortReadIsCutIntoHeadAndTailPieces) {
    // 700 bytes at offset 100 of a 256-byte page card: head 156 + 256 and
    // tail 256 + 32, no redundant-area read, hence no ECC check.
    identify(0xEC, 0x6E);
    std::vector<ubyte> buf(700);
    ASSERT_EQ(smlReadPhysBlock(0, 5, 100, buf.data(), 700), SM_OK);
    std::string l = log();
    // Skip a table build (redundant-area reads) if one came first.
    const size_t build = l.rfind("C50");
    if (build != std::string::npos) l = l.substr(build);
    l = l.substr(l.find("C00"));
    // Block 5 starts at page 5 * 16 = 0x50 and offset 100 is column 0x64. The pieces 156 + 256 +
    // 256 + 32 add up to 700.
    EXPECT_EQ(l, "C00 A64 A50 A00 R156 C00 A00 A51 A00 R256 C00 A00 A52 A00 R256 C00 A00 A53 A00 R32 ");
}

}  // namespace
