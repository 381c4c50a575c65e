// A PC file read through a mapping: its bytes as the file holds them, no
// mapping for an empty file, and a file that loses bytes while mapped ends
// the program with the message given, not with a crash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "conv_support.h"
#include "fileio/mapped_file.h"

namespace {

int open_with(const std::string& path, const conv::Bytes& bytes) {
    conv::write_bytes(path, bytes);
    return ::open(path.c_str(), O_RDONLY);
}

TEST(MappedFile, GivesTheFilesBytesAndRefusesAnEmptyFile) {
    conv::TempDir dir;
    conv::Bytes bytes(100000);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (uint8_t)(i * 31 + 7);
    const int fd = open_with(dir.path("long.bin"), bytes);
    ASSERT_GE(fd, 0);
    yx::MappedFile mapped;
    ASSERT_TRUE(mapped.open(fd, bytes.size(), "lost\n"));
    ASSERT_EQ(mapped.size(), bytes.size());
    EXPECT_EQ(std::memcmp(mapped.data(), bytes.data(), bytes.size()), 0);
    mapped.close();
    EXPECT_EQ(mapped.data(), nullptr);
    ::close(fd);

    const int empty = open_with(dir.path("empty.bin"), {});
    ASSERT_GE(empty, 0);
    EXPECT_FALSE(mapped.open(empty, 0, "lost\n"));
    ::close(empty);
}

TEST(MappedFileDeathTest, FileThatLosesBytesEndsTheProgramWithTheMessage) {
    conv::TempDir dir;
    const std::string path = dir.path("shrinks.bin");
    const conv::Bytes bytes(3 * 65536, 0x5A);
    EXPECT_EXIT(
        {
            const int fd = open_with(path, bytes);
            yx::MappedFile mapped;
            if (fd < 0 || !mapped.open(fd, bytes.size(), "the file shrank\n")) _exit(3);
            if (::truncate(path.c_str(), 4096) != 0) _exit(4);
            volatile uint8_t sink = mapped.data()[2 * 65536];  // a byte the file lost
            (void)sink;
            _exit(0);
        },
        testing::ExitedWithCode(1), "the file shrank");
}

}  // namespace
