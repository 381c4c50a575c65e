// The flash emulation under the chip driver: where pages land in the image
// file, erase ranges, identification from the header, short images, and
// the fault model.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "card_fixture.h"

namespace {

using storage_test::Chip;
using storage_test::pattern;
using storage_test::TestCard;

// Checks the emulated flash chip from both ends: operations go in through the driver or raw bus
// cycles, and the result is compared with bytes of the image. The image has a 1024-byte header,
// then pages holding their data followed by their redundant bytes, and the offset sums below rest
// on that. The expected 16 redundant bytes of a sector carry the address word twice, at 6 and 11,
// high byte first, with the ECC of the first 256 data bytes at 13 and of the second at 8. Fault
// tests arm a fault before the operations it should hit. Tests that open an image by path close
// and unlink it themselves.
std::vector<uint8_t> spare_for(uint16_t word, const uint8_t* data) {
    std::vector<uint8_t> s(16, 0xFF);
    s[6] = s[11] = (uint8_t)(word >> 8);
    s[7] = s[12] = (uint8_t)word;
    sm_ECCEncode(data, &s[13]);
    sm_ECCEncode(data + 256, &s[8]);
    return s;
}

TEST(Emulation, SectorOfA512BytePageCardIsOne528BytePage) {
    TestCard card(storage_test::kDI_16M);
    udword bad = 0;
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, &bad), SM_OK);
    // Starts at a value the call should not return, so the zero below shows that it was written:
    // logical block 0 had no earlier physical block.
    udword changed = 99;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 0, &changed), SM_OK);
    EXPECT_EQ(changed, 0u);
    const udword pb = YxGetPbaFromLba(0);
    const std::vector<uint8_t> data = pattern(1, 512);
    ASSERT_EQ(smlWriteBlock(0, 0, 0, data.data(), 512), SM_OK);
    // Blocks of this chip have 32 pages of 528 bytes. For physical block 3 the sum is 1024 + 3 *
    // 32 * 528 = 51712.
    const size_t page_offset = 1024 + (size_t)pb * 32 * 528;
    for (size_t i = 0; i < 512; i++) ASSERT_EQ(card.peek(page_offset + i), data[i]) << i;
    // 0x1001 is the address word of logical block 0: the marker 0x1000, block number 0 shifted
    // left by one, and a parity bit that makes the count of set bits even.
    const std::vector<uint8_t> expect = spare_for(0x1001, data.data());
    for (size_t i = 0; i < 16; i++) EXPECT_EQ(card.peek(page_offset + 512 + i), expect[i]) << i;
    EXPECT_EQ(card.peek(page_offset + 528), 0xFF);  // the next page is untouched
}

TEST(Emulation, SectorOfA256BytePageCardIsTwo264BytePages) {
    TestCard card(storage_test::kDI_2M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    udword changed = 0;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 0, &changed), SM_OK);
    const udword pb = YxGetPbaFromLba(0);
    const std::vector<uint8_t> data = pattern(2, 512);
    ASSERT_EQ(smlWriteBlock(0, 0, 0, data.data(), 512), SM_OK);
    const std::vector<uint8_t> spare = spare_for(0x1001, data.data());
    // A block has 16 pages of 264 bytes here, and sector 0 takes pages 0 and 1 of it. With pb = 3
    // the even page starts at 1024 + 3 * 16 * 264 = 13696 and the odd one at 13960.
    const size_t even = 1024 + (size_t)pb * 16 * 264, odd = even + 264;
    for (size_t i = 0; i < 256; i++) {
        ASSERT_EQ(card.peek(even + i), data[i]);
        ASSERT_EQ(card.peek(odd + i), data[256 + i]);
    }
    // The 16 redundant bytes are split 8 and 8. The even page gets the status byte and the first
    // address copy, while the odd page gets both ECCs and the second address copy.
    for (size_t i = 0; i < 8; i++) {
        EXPECT_EQ(card.peek(even + 256 + i), spare[i]);
        EXPECT_EQ(card.peek(odd + 256 + i), spare[8 + i]);
    }
}

TEST(Emulation, EraseRewritesExactlyOneBlock) {
    TestCard card(storage_test::kDI_32M);
    const unsigned b = 77;
    // Block 77 covers offsets 1302016 up to, but not including, 1318912, as 32 * 528 is 16896
    // bytes a block.
    const size_t first = 1024 + (size_t)b * 32 * 528, end = 1024 + (size_t)(b + 1) * 32 * 528;
    // Marks both edges and the inside of the block, and also the nearest byte on either side, so
    // an erase range that is off by one byte shows up.
    for (size_t off : {first - 1, first, first + 5000, end - 1, end}) card.poke(off, 0x12);
    // The driver's address counts data bytes only, so a page is 512 here and not the 528 it takes
    // in the file.
    ASSERT_EQ(smpFlashEraseBlock(0, b * 32 * 512), SM_OK);
    EXPECT_EQ(card.peek(first - 1), 0x12);
    EXPECT_EQ(card.peek(first), 0xFF);
    EXPECT_EQ(card.peek(first + 5000), 0xFF);
    EXPECT_EQ(card.peek(end - 1), 0xFF);
    EXPECT_EQ(card.peek(end), 0x12);
}

TEST(Emulation, IdentificationFromTheHeader) {
    struct Case {
        Chip chip;
        udword page_size;
    };
    const Case cases[] = {
        {{0x98, 0x00, DI_1M}, 256},  // a Toshiba 1 MB image: device code 0
        {{0xEC, 0x75, DI_32M}, 512},
        {{0x98, 0x79, DI_128M}, 512},
    };
    for (const Case& c : cases) {
        // The image is made with DI_1M in every case, so the larger index and page size expected
        // for the other chips have to come from the maker and device bytes in the header.
        const std::string path = storage_test::make_image({c.chip.maker, c.chip.device, DI_1M});
        ASSERT_EQ(yxsmc_open(path.c_str()), 0);
        sm_IOInitDefaultValue();
        ubyte id[2] = {0, 0};
        ASSERT_EQ(smpFlashReadID(0, id, 2), SM_OK);
        EXPECT_EQ(id[0], c.chip.maker);
        EXPECT_EQ(id[1], c.chip.device);
        EXPECT_EQ(sm_DeviceIndex(0), (udword)c.chip.device_index);
        EXPECT_EQ(sm_PageSize(0), c.page_size);
        // The ID is two bytes, and a buffer with room for one is refused instead of being half
        // filled.
        EXPECT_EQ(smpFlashReadID(0, id, 1), ERR_INVALID_PARAM);
        yxsmc_close();
        unlink(path.c_str());
    }
}

// No known chip has this maker and device pair. The counts and addresses passed are small enough
// for any page, so the error comes from the failed identification and not from a parameter check.
TEST(Emulation, UnknownChipFailsEveryOperation) {
    TestCard card({0x12, 0x34, DI_1M});
    ubyte buf[528];
    EXPECT_EQ(smpFlashReadPage(0, 0, buf, 16), ERR_CARD_NOT_DETECTED);
    EXPECT_EQ(smpFlashReadSpare(0, 0, buf, 8), ERR_CARD_NOT_DETECTED);
    EXPECT_EQ(smpFlashEraseBlock(0, 0), ERR_CARD_NOT_DETECTED);
    EXPECT_EQ(sm_PreLPT(0), ERR_CARD_NOT_DETECTED);
    udword bad = 0;
    EXPECT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, &bad), ERR_CARD_NOT_DETECTED);
}

TEST(Emulation, DriverRefusesCountsBeyondThePage) {
    TestCard card(storage_test::kDI_16M);
    // Larger than the largest count tried, 529, so a read that was accepted by mistake would still
    // stay inside the buffer.
    ubyte buf[600];
    struct Case {
        const char* what;
        ERR_CODE (*op)(udword, udword, ubyte*, udword);
        // The low part of addr is the starting column, and it counts against the limit: column 16
        // plus 513 bytes is 529, one more than the page's 528. In the redundant area, 4 + 13 = 17
        // passes the limit of 16 in the same way.
        udword addr, count;
        ERR_CODE expect;
    };
    const Case cases[] = {
        {"page 528", smpFlashReadPage, 0, 528, SM_OK},
        {"page 529", smpFlashReadPage, 0, 529, ERR_INVALID_PARAM},
        {"page col 16", smpFlashReadPage, 16, 513, ERR_INVALID_PARAM},
        {"page2 264", smpFlashReadPage2, 0, 264, SM_OK},
        {"page2 265", smpFlashReadPage2, 0, 265, ERR_INVALID_PARAM},
        {"spare 16", smpFlashReadSpare, 0, 16, SM_OK},
        {"spare 17", smpFlashReadSpare, 0, 17, ERR_INVALID_PARAM},
        {"spare off 4", smpFlashReadSpare, 4, 13, ERR_INVALID_PARAM},
    };
    for (const Case& c : cases) EXPECT_EQ(c.op(0, c.addr, buf, c.count), c.expect) << c.what;
}

// A 256-byte page has no second half to address and only 8 redundant bytes, so 9 is refused where
// a 512-byte page card would take up to 16.
TEST(Emulation, SecondHalfReadIsRefusedOn256BytePages) {
    TestCard card(storage_test::kDI_1M);
    ubyte buf[16];
    EXPECT_EQ(smpFlashReadPage2(0, 0, buf, 8), ERR_INVALID_PARAM);
    EXPECT_EQ(smpFlashReadSpare(0, 0, buf, 9), ERR_INVALID_PARAM);
    EXPECT_EQ(smpFlashReadSpare(0, 0, buf, 8), SM_OK);
}

TEST(Emulation, ShortImageReadsAsBadBlocksAndRefusesWrites) {
    const std::string path = storage_test::make_image(storage_test::kDI_1M);
    // Keep the header and the first 10 blocks (16 pages of 264 bytes each).
    ASSERT_EQ(truncate(path.c_str(), 1024 + 10 * 16 * 264), 0);
    ASSERT_EQ(yxsmc_open(path.c_str()), 0);
    smbBufPoolInit();
    sm_IOInitDefaultValue();
    sm_LPTInitDefaultValue();
    sBLOCK_CENSUS census;
    // The first census after the reset reads the redundant areas. A block past the end of the file
    // counts as bad, not as erased, which keeps it from being handed out for new data.
    ASSERT_EQ(sm_LPTCensus(0, &census), SM_OK);
    // The kept blocks are all erased, and block 0 is counted with them because this card was never
    // formatted.
    EXPECT_EQ(census.free, 10u);
    EXPECT_EQ(census.bad, 256u - 10u);
    // Block 20 in data bytes, at 8 sectors a block. It lies beyond the 10 blocks kept, so the
    // erase fails instead of making the file longer.
    EXPECT_EQ(smpFlashEraseBlock(0, 20 * 8 * 512), ERR_FLASH_STATUS);
    sm_LPTInitDefaultValue();
    yxsmc_close();
    unlink(path.c_str());
}

TEST(Emulation, ReadOnlyImageIsNeverChanged) {
    const std::string path = storage_test::make_image(storage_test::kDI_1M);
    ASSERT_EQ(yxsmc_open_readonly(path.c_str()), 0);
    sm_IOInitDefaultValue();
    ubyte data[512], spare[16];
    // Zeros are used because a write of 0xFF would look the same as an erased page, and the read
    // below could not tell whether it got through.
    memset(data, 0, sizeof data);
    memset(spare, 0, sizeof spare);
    // Sector 8 is the first sector of block 1, as this chip has 8 sectors a block.
    EXPECT_EQ(smpFlashWriteSector(0, 8, data, spare), ERR_FLASH_STATUS);
    EXPECT_EQ(smpFlashEraseBlock(0, 0), ERR_FLASH_STATUS);
    ubyte back[512];
    ASSERT_EQ(smpFlashReadSector(0, 8, back), SM_OK);
    EXPECT_EQ(back[0], 0xFF);
    yxsmc_close();
    unlink(path.c_str());
}

TEST(FaultModel, NthProgramFailsAndLeavesThePage) {
    TestCard card(storage_test::kDI_16M);
    sm_PreIO(0);
    const std::vector<uint8_t> data = pattern(4, 512);
    const std::vector<uint8_t> spare = spare_for(0x1001, data.data());
    // Fails the second operation counted from here, whichever page it is aimed at. Sectors 32, 33
    // and 34 are pages 0, 1 and 2 of block 1, so page 1 is the one left erased.
    yxsmc_fault_fail_op(2);
    EXPECT_EQ(smpFlashWriteSector(0, 32, data.data(), spare.data()), SM_OK);
    EXPECT_EQ(smpFlashWriteSector(0, 33, data.data(), spare.data()), ERR_FLASH_STATUS);
    EXPECT_EQ(smpFlashWriteSector(0, 34, data.data(), spare.data()), SM_OK);
    EXPECT_EQ(card.peek(card.data_offset(1, 0, 0)), data[0]);
    EXPECT_EQ(card.peek(card.data_offset(1, 1, 0)), 0xFF);
    EXPECT_EQ(card.peek(card.spare_offset(1, 1, 6)), 0xFF);
    // The failed program is counted as well: three attempts, of which two reached the image.
    EXPECT_EQ(yxsmc_op_count(), 3u);
}

TEST(FaultModel, WornBlockFailsEveryProgramAndErase) {
    TestCard card(storage_test::kDI_16M);
    sm_PreIO(0);
    // The fault is tied to the block and not to a count, so it hits the erase and the program
    // alike, and block 6 next to it still erases.
    yxsmc_fault_fail_block(5);
    const std::vector<uint8_t> data = pattern(4, 512);
    EXPECT_EQ(smpFlashEraseBlock(0, 5 * 32 * 512), ERR_FLASH_STATUS);
    EXPECT_EQ(smpFlashWriteSector(0, 5 * 32 + 3, data.data(), data.data()), ERR_FLASH_STATUS);
    EXPECT_EQ(smpFlashEraseBlock(0, 6 * 32 * 512), SM_OK);
}

TEST(FaultModel, FlippedBitIsRepairedInWholeSectorsOnly) {
    TestCard card(storage_test::kDI_16M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    udword changed = 0;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 3, &changed), SM_OK);
    const std::vector<uint8_t> data = pattern(8, 512);
    ASSERT_EQ(smlWriteBlock(0, 3, 0, data.data(), 512), SM_OK);
    const udword pb = YxGetPbaFromLba(3);
    // Flips bit 6 of byte 300 as it is read. The byte lies in the second half of the sector, so
    // the ECC at redundant bytes 8 to 10 is the one that repairs it.
    yxsmc_fault_flip_bit(card.data_offset(pb, 0, 300), 6);
    std::vector<uint8_t> back(512);
    ASSERT_EQ(smlReadBlock(0, 3, 0, back.data(), 512), SM_OK);
    EXPECT_EQ(back, data);
    // A partial read is not checked: it shows the flipped bit.
    ASSERT_EQ(smlReadBlock(0, 3, 290, back.data(), 20), SM_OK);
    // The read starts at 290, so byte 300 arrives at index 10, and 0x40 is bit 6.
    EXPECT_EQ(back[10], (uint8_t)(data[300] ^ 0x40));
    // The file itself never changed.
    yxsmc_fault_reset();
    EXPECT_EQ(card.peek(card.data_offset(pb, 0, 300)), data[300]);
}

TEST(FaultModel, PowerCutDropsLaterOperationsAndTearsThePageInFlight) {
    TestCard card(storage_test::kDI_16M);
    sm_PreIO(0);
    const std::vector<uint8_t> data = pattern(9, 512);
    const std::vector<uint8_t> spare = spare_for(0x1001, data.data());
    // Lets one operation finish and tears the next one. Later operations still return SM_OK
    // although nothing is stored, so a caller can learn of the cut only from yxsmc_power_lost.
    yxsmc_fault_power_cut(1, 1);
    EXPECT_EQ(smpFlashWriteSector(0, 64, data.data(), spare.data()), SM_OK);
    EXPECT_FALSE(yxsmc_power_lost());
    EXPECT_EQ(smpFlashWriteSector(0, 65, data.data(), spare.data()), SM_OK);  // torn
    EXPECT_TRUE(yxsmc_power_lost());
    EXPECT_EQ(smpFlashWriteSector(0, 66, data.data(), spare.data()), SM_OK);  // dropped
    EXPECT_EQ(smpFlashEraseBlock(0, 2 * 32 * 512), SM_OK);                    // dropped
    // Sectors 64 to 66 and the erase all belong to block 2. This byte shows that the first program
    // landed whole and also that the later erase did nothing.
    EXPECT_EQ(card.peek(card.data_offset(2, 0, 511)), data[511]);
    EXPECT_EQ(card.peek(card.data_offset(2, 1, 0)), data[0]);  // the first half landed
    // The tear falls in the middle of the 528-byte page: bytes 0 to 263 are programmed, and the
    // redundant bytes with the address word are not.
    EXPECT_EQ(card.peek(card.data_offset(2, 1, 263)), data[263]);
    EXPECT_EQ(card.peek(card.data_offset(2, 1, 264)), 0xFF);  // the rest did not
    EXPECT_EQ(card.peek(card.spare_offset(2, 1, 6)), 0xFF);
    EXPECT_EQ(card.peek(card.data_offset(2, 2, 0)), 0xFF);
}

}  // namespace

namespace {

// Reads n bytes at (page, column) through the emulation, a byte at a time
// or as one run.
std::vector<uint8_t> read_at(unsigned page, unsigned column, size_t n, bool as_run) {
    yxsmc_reset();
    // Command 0x00 followed by three address cycles: column, low byte of the page, high byte of
    // the page. The column is cut to one byte, so callers must keep it below 256.
    yxsmc_command(0x00);
    yxsmc_address((unsigned char)column);
    yxsmc_address((unsigned char)page);
    yxsmc_address((unsigned char)(page >> 8));
    std::vector<uint8_t> out(n);
    if (as_run) {
        yxsmc_read_run(out.data(), n);
    } else {
        for (size_t i = 0; i < n; i++) out[i] = yxsmc_read();
    }
    // Makes the result n + 1 bytes long, so callers comparing with a fixed vector must allow for
    // it: a read of 8 gives 9.
    out.push_back(yxsmc_read());  // the run leaves the column where bytes would
    return out;
}

}  // namespace

// The page loops hand the emulation runs of data cycles; a run must give
// exactly the bytes of single cycles, faults and image ends included.
TEST(Emulation, DataRunsMatchSingleCycles) {
    // Only two blocks' worth of pages, far fewer than the device code promises, so that a read can
    // run off the end of the image.
    const size_t pages = 64;
    std::vector<uint8_t> image(1024 + pages * 528);
    // Bytes 256 apart differ by one through the i >> 8 term, so a read from the wrong half or page
    // does not match by chance.
    for (size_t i = 0; i < image.size(); i++) image[i] = (uint8_t)(i * 13 + (i >> 8));
    image[0] = 0xEC;
    image[1] = 0x73;  // 16 MB: 512-byte pages, three address cycles
    struct Case {
        unsigned page, column;
        size_t n;
        long flip;  // file offset of a flipped bit, -1 for none
    };
    // Column 100 leaves 428 bytes in its page, so the run of 1000 goes beyond it. From page 62
    // only 1056 bytes remain in the image, and the other 944 of the 2000 lie past its end.
    const Case cases[] = {
        {0, 0, 528, -1}, {3, 100, 1000, -1}, {5, 0, 512, 1024 + 5 * 528 + 17},
        {62, 0, 2000, -1},  // runs past the end of the image
        {10, 0, 16, 1024 + 9 * 528},  // a flip just before the run stays out of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " column " << c.column << " n " << c.n);
        ASSERT_EQ(yxsmc_attach(image.data(), image.size(), 1, nullptr), 0);
        yxsmc_set_geometry(512, 32, 0);
        if (c.flip >= 0) yxsmc_fault_flip_bit((size_t)c.flip, 3);
        // Each read_at resets the chip and sends the address again, so the compiler may evaluate
        // the two calls in either order.
        EXPECT_EQ(read_at(c.page, c.column, c.n, true), read_at(c.page, c.column, c.n, false));
        yxsmc_close();
    }
}

// An image file answers small reads of parts the map has not touched from
// the file itself: the bytes are the same either way, a program or erase is
// seen at once, another program's change to the file is seen, and a
// flipped bit is flipped on both paths.
TEST(Emulation, SmallReadsFromTheFileMatchTheMap) {
    const std::string path = storage_test::make_image(storage_test::kDI_16M);
    ASSERT_EQ(yxsmc_open(path.c_str()), 0);
    yxsmc_set_geometry(512, 32, 0);
    const unsigned page = 32 * 7;  // first page of block 7
    // The redundant area of page 224 starts at 1024 + 224 * 528 + 512 = 119808.
    const size_t spare_at = 1024 + (size_t)page * 528 + 512;
    EXPECT_EQ(read_at(page, 0, 8, true), std::vector<uint8_t>(9, 0xFF));  // redundant bytes, erased

    // Another opener writes the file: the next small read sees it.
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const uint8_t mark[2] = {0x12, 0x34};
    // Written through a separate descriptor, so the emulation gets no notice of the change.
    // Offsets 6 and 7 are where the first address copy sits.
    ASSERT_EQ(::pwrite(fd, mark, 2, (off_t)spare_at + 6), 2);
    ::close(fd);
    yxsmc_reset();
    // Command 0x50 addresses the redundant area, so column 0 is the page's byte 512.
    yxsmc_command(0x50);
    yxsmc_address(0);
    yxsmc_address((unsigned char)page);
    yxsmc_address((unsigned char)(page >> 8));
    uint8_t spare[8];
    yxsmc_read_run(spare, 8);
    EXPECT_EQ(spare[6], 0x12);
    EXPECT_EQ(spare[7], 0x34);

    yxsmc_fault_flip_bit(spare_at + 5, 0);
    // The run above moved the column on, so the whole command and address sequence is sent again
    // to start from redundant byte 0.
    yxsmc_reset();
    yxsmc_command(0x50);
    yxsmc_address(0);
    yxsmc_address((unsigned char)page);
    yxsmc_address((unsigned char)(page >> 8));
    yxsmc_read_run(spare, 8);
    // Bit 0 of an erased 0xFF reads as cleared.
    EXPECT_EQ(spare[5], 0xFE);
    yxsmc_fault_reset();

    // An erase through the map is seen by the next small read.
    sm_IOInitDefaultValue();
    ASSERT_EQ(smpFlashEraseBlock(0, 7 * 32 * 512), SM_OK);
    uint8_t after[8];
    // These bytes include the 0x12 and 0x34 written earlier, so 0xFF throughout can only come from
    // the erase.
    ASSERT_EQ(smpFlashReadSpare(0, 7 * 32 * 512, after, 8), SM_OK);
    EXPECT_EQ(std::vector<uint8_t>(after, after + 8), std::vector<uint8_t>(8, 0xFF));
    yxsmc_close();
    unlink(path.c_str());
}

namespace {

// One operation of a sequence, given to the emulation either cycle by
// cycle or as one whole-operation call.
struct Operation {
    enum Kind { Program, Erase, Read } kind;
    unsigned page;
    unsigned column;  // programs and reads
    size_t n_data;    // bytes programmed (then n_more), or read
    size_t n_more;
    int drop_cycles;  // address cycles left out (an address cut short)
    unsigned char cmd = 0x00;  // reads: 0x00, 0x01 or 0x50
};

struct Outcome {
    std::vector<uint8_t> image;
    std::vector<int> answers;  // status bytes, then the bytes each read gave
    unsigned long ops = 0;
    int power_lost = 0;
};

int address_bytes(const Operation& o, bool four_cycles, unsigned char* a) {
    int n = 0;
    if (o.kind != Operation::Erase) a[n++] = (unsigned char)o.column;
    a[n++] = (unsigned char)o.page;
    a[n++] = (unsigned char)(o.page >> 8);
    if (four_cycles) a[n++] = (unsigned char)(o.page >> 16);
    return n - o.drop_cycles;
}

void run_cycles(const Operation& o, const unsigned char* a, int n, const std::vector<uint8_t>& bytes,
                Outcome& out) {
    if (o.kind == Operation::Read) {
        yxsmc_command(o.cmd);
        for (int i = 0; i < n; i++) yxsmc_address(a[i]);
        std::vector<uint8_t> got(o.n_data);
        yxsmc_read_run(got.data(), got.size());
        out.answers.insert(out.answers.end(), got.begin(), got.end());
        return;
    }
    if (o.kind == Operation::Program) {
        yxsmc_command(0x00);
        yxsmc_command(0x80);
        for (int i = 0; i < n; i++) yxsmc_address(a[i]);
        yxsmc_write_run(bytes.data(), o.n_data);
        yxsmc_write_run(bytes.data() + o.n_data, o.n_more);
        yxsmc_command(0x10);
    } else {
        yxsmc_command(0x60);
        for (int i = 0; i < n; i++) yxsmc_address(a[i]);
        yxsmc_command(0xD0);
    }
    yxsmc_command(0x70);
    out.answers.push_back(yxsmc_read());
}

void run_whole(const Operation& o, const unsigned char* a, int n, const std::vector<uint8_t>& bytes,
               Outcome& out) {
    if (o.kind == Operation::Read) {
        std::vector<uint8_t> got(o.n_data);
        yxsmc_read_op(o.cmd, a, n, got.data(), got.size());
        out.answers.insert(out.answers.end(), got.begin(), got.end());
    } else if (o.kind == Operation::Program) {
        out.answers.push_back(yxsmc_program_op(a, n, bytes.data(), o.n_data, bytes.data() + o.n_data, o.n_more));
    } else {
        out.answers.push_back(yxsmc_erase_op(a, n));
    }
}

struct Geometry {
    unsigned page_size, pages_per_block;
    bool four_cycles;
    size_t pages;  // pages in the image
};

struct Faults {
    unsigned long fail_op = 0;
    long fail_block = -1;
    unsigned long cut_after = 0;
    int tear = 0;
    long flip = -1;  // file offset of a flipped bit
    bool read_only = false;
};

Outcome run_sequence(const Geometry& g, const Faults& f, const std::vector<Operation>& ops, bool whole) {
    const unsigned stride = yxsmc_page_stride(g.page_size);
    Outcome out;
    out.image.assign(YXSMC_HEADER_SIZE + g.pages * stride, 0);
    for (size_t i = 0; i < out.image.size(); i++) out.image[i] = (uint8_t)(i * 7 + (i >> 9));
    EXPECT_EQ(yxsmc_attach(out.image.data(), out.image.size(), f.read_only ? 0 : 1, nullptr), 0);
    yxsmc_set_geometry(g.page_size, g.pages_per_block, g.four_cycles);
    if (f.fail_op) yxsmc_fault_fail_op(f.fail_op);
    if (f.fail_block >= 0) yxsmc_fault_fail_block((unsigned long)f.fail_block);
    if (f.cut_after) yxsmc_fault_power_cut(f.cut_after, f.tear);
    if (f.flip >= 0) yxsmc_fault_flip_bit((size_t)f.flip, 5);
    for (size_t k = 0; k < ops.size(); k++) {
        const Operation& o = ops[k];
        const std::vector<uint8_t> bytes = pattern((unsigned)k + 1, o.n_data + o.n_more + 1);  // never empty
        unsigned char a[4];
        const int n = address_bytes(o, g.four_cycles, a);
        if (whole)
            run_whole(o, a, n, bytes, out);
        else
            run_cycles(o, a, n, bytes, out);
    }
    out.ops = yxsmc_op_count();
    out.power_lost = yxsmc_power_lost();
    yxsmc_close();
    return out;
}

}  // namespace

// The whole operations the workbench driver uses are their cycles one by
// one: the same image bytes, status bytes, read bytes and fault counts for
// programs of every length and column (past the page's end too), erases,
// reads of all three kinds, addresses cut short, and every fault.
TEST(Emulation, WholeOperationsMatchTheirCycles) {
    using O = Operation;
    const std::vector<Operation> ops = {
        {O::Erase, 32, 0, 0, 0, 0},
        {O::Program, 32, 0, 512, 16, 0},
        {O::Program, 33, 100, 300, 16, 0},
        {O::Program, 34, 0, 512, 64, 0},    // runs past the page's end
        {O::Program, 35, 200, 0, 0, 0},     // a confirm with no data
        {O::Read, 32, 0, 528, 0, 0, 0x00},
        {O::Read, 33, 10, 600, 0, 0, 0x01}, // on into the next page
        {O::Read, 34, 3, 16, 0, 0, 0x50},
        {O::Program, 36, 0, 512, 16, 1},    // an address cut short
        {O::Erase, 64, 0, 0, 0, 1},
        {O::Read, 36, 0, 20, 0, 2, 0x00},
        {O::Erase, 64, 0, 0, 0, 0},
        {O::Program, 64, 0, 512, 16, 0},
        {O::Program, 64, 0, 512, 16, 0},    // a second program of the same page
        {O::Read, 64, 0, 528, 0, 0, 0x00},
        {O::Read, 95, 0, 2000, 0, 0, 0x00}, // past the image's end
    };
    const Geometry geometries[] = {{512, 32, false, 96}, {512, 32, true, 96}, {256, 16, false, 96}};
    const size_t page33 = YXSMC_HEADER_SIZE + 33 * 528 + 40;
    const Faults faults[] = {
        {}, {2, -1, 0, 0, -1, false}, {0, 2, 0, 0, -1, false}, {0, -1, 3, 1, -1, false},
        {0, -1, 2, 0, -1, false}, {0, -1, 0, 0, (long)page33, false}, {0, -1, 0, 0, -1, true},
    };
    for (const Geometry& g : geometries) {
        for (size_t i = 0; i < sizeof faults / sizeof faults[0]; i++) {
            SCOPED_TRACE(testing::Message() << "page size " << g.page_size << (g.four_cycles ? " four cycles" : "")
                                            << " faults " << i);
            const Outcome cycles = run_sequence(g, faults[i], ops, false);
            const Outcome whole = run_sequence(g, faults[i], ops, true);
            EXPECT_EQ(whole.answers, cycles.answers);
            EXPECT_EQ(whole.ops, cycles.ops);
            EXPECT_EQ(whole.power_lost, cycles.power_lost);
            EXPECT_TRUE(whole.image == cycles.image);
        }
    }
}
