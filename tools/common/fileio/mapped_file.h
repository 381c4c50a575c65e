// A PC file's bytes in memory, read through a mapping of the file rather
// than copied out of it: a long file goes to the card from where its bytes
// lie, which spares a copy of every byte.
//
// A mapped file that another program shortens meanwhile would make the
// bytes it lost fault (SIGBUS). While a file is mapped such a fault ends
// the program at once with the message given at open(), on standard error
// and with exit status 1, as a PC file that cannot be read whole ends a
// command; any other fault is left to its default action. One file at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yx {

class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { close(); }

    // Maps `size` bytes of the open file `fd` for reading; false when it
    // cannot be mapped (an empty file, a file system without mappings).
    // `lost_message` is what a fault on a lost byte prints.
    bool open(int fd, size_t size, const std::string& lost_message);
    void close();
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace yx
