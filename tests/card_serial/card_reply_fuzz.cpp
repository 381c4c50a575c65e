// Fuzz target: the PC side of the card protocol fed arbitrary console
// replies. The first byte picks the request, the rest are the bytes the
// console sends; the clock is simulated so every limit passes at once
// when the replies run out. No crash, no hang, no read past a buffer.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "scratch_file.h"
#include "card/card_tree.h"
#include "serial/card_protocol.h"

namespace {

class MemoryLink : public yx::serial::ByteLink {
public:
    MemoryLink(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool send_byte(std::uint8_t) override { return true; }
    bool send_bytes(const std::uint8_t*, std::size_t) override { return true; }
    bool take_byte(std::uint8_t& b) override {
        if (pos_ >= size_) return false;
        b = data_[pos_++];
        return true;
    }
    void clear_ring() override {}
    std::int64_t now_ms() override { return now_; }
    void pause_ms(int ms) override { now_ += ms; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::int64_t now_ = 0;
};

// A PC file of 70000 bytes for the transfer requests.
const std::string& pc_file() {
    static const std::string path = [] {
        std::string p = yxtest::scratch_file("card_reply_fuzz", "pc.bin");
        if (FILE* f = std::fopen(p.c_str(), "wb")) {
            std::vector<char> bytes(70000, 'x');
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    MemoryLink link(data + 1, size - 1);
    namespace ser = yx::serial;
    yx::card::CardTree tree;
    switch (data[0] % 5) {
        case 0: ser::format_card(link); break;
        case 1: ser::list_dirs(link, [&](const std::string& p) { tree.insert(p); }); break;
        case 2: ser::create_dir(link, "yx:\\game"); break;
        case 3: ser::remove_dir(link, "yx:\\game"); break;
        default: {
            std::vector<ser::TransferFile> files{{pc_file()}, {pc_file()}};
            ser::transfer_files(link, "yx:\\", files);
        }
    }
    return 0;
}
