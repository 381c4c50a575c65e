// The card engine of the PC tools: new images (header, size, erased page
// area) and what a table build finds on an image.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "card/card_census.h"
#include "card/card_image.h"
#include "scratch_file.h"

namespace {

// The process id keeps test processes that run side by side apart. Within one process the same
// name gives the same path, which the check on x.smc relies on.
std::string temp_path(const char* name) {
    return yxtest::scratch_dir() + "/yx_card_tool_" + std::to_string(getpid()) + "_" + name;
}

// A file that can't be examined counts as 0 bytes, so 0 stands for both a missing and an empty
// file.
size_t file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (size_t)st.st_size : 0;
}

TEST(CardImage, ModelsMakersAndCodes) {
    struct Case {
        const char* model;
        int row;
        unsigned char samsung, toshiba;
        size_t mib;
    };
    // `mib` is the expected page area in MiB, redundant bytes included and the header left out: 66
    // << 20 is 69206016 for DI_64M. The di_8m row is in lower case and must still find its model.
    const Case cases[] = {{"DI_1M", DI_1M, 0x6E, 0x00, 2},    {"DI_2M", DI_2M, 0xEA, 0xEA, 3},
                          {"DI_4M", DI_4M, 0xE3, 0xE5, 5},    {"di_8m", DI_8M, 0xE6, 0xE6, 9},
                          {"DI_16M", DI_16M, 0x73, 0x73, 17}, {"DI_32M", DI_32M, 0x75, 0x75, 34},
                          {"DI_64M", DI_64M, 0x76, 0x76, 66}, {"DI_128M", DI_128M, 0x79, 0x79, 134}};
    for (const Case& c : cases) {
        // The row is asserted first because the calls below take it as an argument; a failed
        // lookup gives -1.
        const int m = yx::card::find_model(c.model);
        ASSERT_EQ(m, c.row) << c.model;
        EXPECT_EQ(yx::card::device_code(MI_SAMSUNG, m), c.samsung) << c.model;
        EXPECT_EQ(yx::card::device_code(MI_TOSHIBA, m), c.toshiba) << c.model;
        EXPECT_EQ(yx::card::page_area_bytes(m), c.mib << 20) << c.model;
    }
    EXPECT_EQ(yx::card::find_model("DI_3M"), -1);
    EXPECT_EQ(yx::card::find_maker("samsung"), MI_SAMSUNG);
    EXPECT_EQ(yx::card::find_maker("TOSHIBA"), MI_TOSHIBA);
    EXPECT_EQ(yx::card::find_maker("lg"), -1);
}

TEST(CardImage, NewImageHeaderAndErasedPages) {
    const std::string path = temp_path("64m.smc");
    ASSERT_EQ(yx::card::create_image(path, MI_SAMSUNG, DI_64M), yx::card::CreateResult::Ok);
    // 131072 pages of 528 bytes make 69206016, after the 1024-byte header.
    const size_t size = file_size(path);
    EXPECT_EQ(size, 1024u + 69206016u);
    const int fd = open(path.c_str(), O_RDONLY);
    const unsigned char* p = static_cast<const unsigned char*>(mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0));
    ASSERT_NE(p, MAP_FAILED);
    EXPECT_EQ(p[0], 0xEC);
    EXPECT_EQ(p[1], 0x76);
    for (size_t i = 2; i < 1024; i++) ASSERT_EQ(p[i], 0) << i;
    // Counting the wrong bytes gives one result for the whole area instead of an assertion for
    // each of 69 million bytes.
    size_t not_erased = 0;
    for (size_t i = 1024; i < size; i++) not_erased += p[i] != 0xFF;
    EXPECT_EQ(not_erased, 0u);
    munmap(const_cast<unsigned char*>(p), size);
    close(fd);
    unlink(path.c_str());
}

TEST(CardImage, InfoOfANewToshibaOneMegabyteImage) {
    const std::string path = temp_path("1m.smc");
    ASSERT_EQ(yx::card::create_image(path, MI_TOSHIBA, DI_1M), yx::card::CreateResult::Ok);
    yx::card::ImageInfo info;
    std::string error;
    ASSERT_TRUE(yx::card::read_image_info(path, info, error)) << error;
    EXPECT_EQ(info.maker_code, 0x98);
    // Zero is a real device code here, so the reader can't take a zero in the header's second byte
    // as a sign of a blank header.
    EXPECT_EQ(info.device_code, 0x00);
    EXPECT_EQ(info.device, DI_1M);
    EXPECT_EQ(info.page_size, 256u);
    EXPECT_EQ(info.geometry.PBpV, 256u);
    // The block count and the free count are both 256: on a new image the table build finds each
    // block free.
    EXPECT_EQ(info.census.free, 256u);
    EXPECT_EQ(info.census.mapped + info.census.bad + info.census.cis, 0u);
    unlink(path.c_str());
}

TEST(CardImage, InfoRefusesWithoutChangingTheImage) {
    const std::string missing = temp_path("missing.smc");
    yx::card::ImageInfo info;
    std::string error;
    EXPECT_FALSE(yx::card::read_image_info(missing, info, error));
    EXPECT_NE(error.find("파일을 찾을 수 없습니다"), std::string::npos);

    const std::string unknown = temp_path("unknown.smc");
    ASSERT_EQ(yx::card::create_image(unknown, MI_SAMSUNG, DI_1M), yx::card::CreateResult::Ok);
    {
        // Overwrites only the device code at offset 1. The maker code and the size stay valid, so
        // the refusal comes from the unknown code.
        const int fd = open(unknown.c_str(), O_RDWR);
        const unsigned char bad = 0x42;
        ASSERT_EQ(pwrite(fd, &bad, 1, 1), 1);
        close(fd);
    }
    EXPECT_FALSE(yx::card::read_image_info(unknown, info, error));
    EXPECT_NE(error.find("ERR_CARD_NOT_DETECTED"), std::string::npos);

    const std::string short_image = temp_path("short.smc");
    ASSERT_EQ(yx::card::create_image(short_image, MI_SAMSUNG, DI_16M), yx::card::CreateResult::Ok);
    // The header survives the cut, so the chip can still be identified and it is the length that
    // doesn't fit. The size check below would show a reader that extended the file back to full
    // size.
    ASSERT_EQ(truncate(short_image.c_str(), 4096), 0);
    EXPECT_FALSE(yx::card::read_image_info(short_image, info, error));
    EXPECT_NE(error.find("short image"), std::string::npos);
    EXPECT_EQ(file_size(short_image), 4096u);

    // 5 is not an accepted maker. The choice must be refused before a file is created, which the
    // zero size on the next line confirms.
    EXPECT_EQ(yx::card::create_image(temp_path("x.smc"), 5, DI_1M), yx::card::CreateResult::BadChoice);
    EXPECT_EQ(file_size(temp_path("x.smc")), 0u);
    EXPECT_EQ(yx::card::create_image("/nonexistent/dir/x.smc", MI_SAMSUNG, DI_1M),
              yx::card::CreateResult::CannotOpen);
    unlink(unknown.c_str());
    unlink(short_image.c_str());
}

}  // namespace
