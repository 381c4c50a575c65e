// Flash emulation over a card image in memory: command decoding, address
// cycles, page reads, buffered page programs, block erase, and the test
// fault model. Where the image's memory comes from (a mapped file, or a
// region of a machine without files) is the opener's business.
#include <string.h>

#include "yxsmc.h"

namespace {

constexpr unsigned char CMD_READ1 = 0x00;
constexpr unsigned char CMD_READ1_1 = 0x01;
constexpr unsigned char CMD_READ2 = 0x50;
constexpr unsigned char CMD_SEQ_IN = 0x80;
constexpr unsigned char CMD_PROGRAM = 0x10;
constexpr unsigned char CMD_ERASE = 0x60;
constexpr unsigned char CMD_ERASE_CFM = 0xD0;
constexpr unsigned char CMD_STATUS = 0x70;
constexpr unsigned char CMD_READ_ID = 0x90;
constexpr unsigned char CMD_RESET = 0xFF;

constexpr unsigned char STATUS_READY = 0x40;
constexpr unsigned char STATUS_FAIL = 0x01;
constexpr unsigned MAX_STRIDE = 528;
constexpr int MAX_FAIL_BLOCKS = 16;

struct Image {
    bool open = false;
    unsigned char* map = nullptr;
    size_t size = 0;
    bool writable = false;
    void (*release)(unsigned char* map, size_t size, int writable) = nullptr;
    // Reads the file itself (an image file has one): small reads of parts
    // of the image the map has not touched yet go there, so the block
    // table's scan of every block's redundant bytes does not map the whole
    // image page by page.
    yxsmc_reader_fn reader = nullptr;
    // Writes the file itself after each program and erase (an image kept
    // in memory rather than mapped).
    yxsmc_writer_fn writer = nullptr;
};

constexpr size_t kPiece = 4096;
constexpr size_t kSmallRead = 16;
// One bit per 4 KiB piece of the largest image (128 MB chip): the pieces
// the map has touched.
constexpr size_t kMaxPieces = (YXSMC_HEADER_SIZE + 8192ul * 32 * 528) / kPiece + 1;
unsigned char s_touched[kMaxPieces / 8 + 1];

bool piece_touched(size_t p) { return p >= kMaxPieces || (s_touched[p / 8] >> (p % 8) & 1); }

struct Chip {
    unsigned page_size = 512;
    unsigned stride = 528;
    unsigned pages_per_block = 32;
    int four_cycles = 0;
    unsigned char cmd = CMD_RESET;
    unsigned char addr[4] = {};
    int addr_count = 0;
    unsigned long page = 0;
    unsigned long column = 0;
    unsigned long erase_page = 0;
    unsigned char status = STATUS_READY;
    unsigned id_index = 0;
    // The bytes being loaded for a program, from column prog_from on: they
    // land at the confirm, the rest of the page stays as it is.
    unsigned char prog[MAX_STRIDE];
    unsigned long prog_from = 0;
    bool prog_loaded = false;
};

struct Faults {
    unsigned long ops = 0;
    unsigned long fail_at = 0;
    unsigned long fail_blocks[MAX_FAIL_BLOCKS];
    int fail_block_count = 0;
    size_t flip_offset = 0;
    int flip_bit = -1;
    unsigned long cut_after = 0;
    int tear = 0;
    bool power_lost = false;
};

Image s_img;
Chip s_chip;
Faults s_faults;

// Notes that the map is used for bytes [offset, offset + count).
void touch(size_t offset, size_t count) {
    if (!s_img.reader || count == 0) return;
    for (size_t p = offset / kPiece; p <= (offset + count - 1) / kPiece && p < kMaxPieces; ++p)
        s_touched[p / 8] |= (unsigned char)(1u << (p % 8));
}

bool untouched(size_t offset, size_t count) {
    for (size_t p = offset / kPiece; p <= (offset + count - 1) / kPiece; ++p)
        if (piece_touched(p)) return false;
    return true;
}

bool in_image(size_t offset, size_t count) {
    return offset <= s_img.size && count <= s_img.size - offset;
}

// A program or erase may only change bytes of a writable image.
bool writable_range(size_t offset, size_t count) {
    return s_img.writable && in_image(offset, count);
}

size_t page_offset(unsigned long page) {
    return YXSMC_HEADER_SIZE + (size_t)page * s_chip.stride;
}

int address_cycles() {
    int n = (s_chip.cmd == CMD_ERASE) ? 2 : 3;
    return n + (s_chip.four_cycles ? 1 : 0);
}

bool reading() {
    return s_chip.cmd == CMD_READ1 || s_chip.cmd == CMD_READ1_1 || s_chip.cmd == CMD_READ2;
}

bool loading() {
    return s_chip.cmd == CMD_SEQ_IN && s_chip.prog_loaded;
}

bool takes_address() {
    switch (s_chip.cmd) {
    case CMD_READ1:
    case CMD_READ1_1:
    case CMD_READ2:
    case CMD_SEQ_IN:
    case CMD_ERASE:
        return true;
    default:
        return false;
    }
}

void decode_address() {
    const unsigned long a0 = s_chip.addr[0], a1 = s_chip.addr[1], a2 = s_chip.addr[2], a3 = s_chip.addr[3];
    if (s_chip.cmd == CMD_ERASE) {
        s_chip.erase_page = a0 | a1 << 8 | (s_chip.four_cycles ? a2 << 16 : 0);
        s_chip.page = s_chip.erase_page;
        s_chip.column = 0;
        return;
    }
    s_chip.page = a1 | a2 << 8 | (s_chip.four_cycles ? a3 << 16 : 0);
    s_chip.column = a0;
    if (s_chip.cmd == CMD_READ1_1) s_chip.column += 256;
    // A redundant-area read addresses only the redundant bytes, as on the chip.
    if (s_chip.cmd == CMD_READ2) s_chip.column = s_chip.page_size + (a0 & (s_chip.stride - s_chip.page_size - 1));
    if (s_chip.cmd == CMD_SEQ_IN) {
        s_chip.prog_from = s_chip.column;
        s_chip.prog_loaded = true;
    }
}

bool block_fails(unsigned long page) {
    const unsigned long block = page / s_chip.pages_per_block;
    for (int i = 0; i < s_faults.fail_block_count; i++)
        if (s_faults.fail_blocks[i] == block) return true;
    return false;
}

// Counts one program or erase and tells how it ends under the fault model.
enum class Outcome { Done, Failed, Torn, Dropped };

Outcome next_operation(unsigned long page) {
    const unsigned long n = ++s_faults.ops;
    if (s_faults.power_lost) return Outcome::Dropped;
    if (s_faults.cut_after && n > s_faults.cut_after) {
        s_faults.power_lost = true;
        return s_faults.tear ? Outcome::Torn : Outcome::Dropped;
    }
    if (s_faults.fail_at && n == s_faults.fail_at) return Outcome::Failed;
    if (block_fails(page)) return Outcome::Failed;
    return Outcome::Done;
}

void written(size_t off, size_t n) {
    if (s_img.writer) s_img.writer(s_img.map + off, n, off);
}

// The loaded bytes that fall before `end` of the page go into the image.
void land_program(size_t off, unsigned long end) {
    const unsigned long to = s_chip.column < end ? s_chip.column : end;
    if (s_chip.prog_from >= to) return;
    memcpy(s_img.map + off + s_chip.prog_from, s_chip.prog + s_chip.prog_from, to - s_chip.prog_from);
    written(off + s_chip.prog_from, to - s_chip.prog_from);
}

#ifndef YXSMC_CYCLES_ONLY
// The same for bytes loaded from two runs of the caller's, `data` and then
// `more`, instead of the page buffer: a whole program lands straight from
// them, without a copy in between.
void land_runs(size_t off, unsigned long end, const unsigned char* data, size_t n_data, const unsigned char* more) {
    const unsigned long to = s_chip.column < end ? s_chip.column : end;
    if (s_chip.prog_from >= to) return;
    const size_t count = to - s_chip.prog_from;
    unsigned char* dst = s_img.map + off + s_chip.prog_from;
    const size_t head = count < n_data ? count : n_data;
    if (head) memcpy(dst, data, head);
    if (count > head) memcpy(dst + head, more, count - head);
    written(off + s_chip.prog_from, count);
}
#endif

// The program confirm; `land(off, end)` puts the loaded bytes before
// `end` of the page at image offset `off` into the image.
template <class Land>
void program_page_with(Land land) {
    if (!s_chip.prog_loaded) {
        s_chip.status = STATUS_READY | STATUS_FAIL;
        return;
    }
    s_chip.prog_loaded = false;
    const size_t off = page_offset(s_chip.page);
    if (!writable_range(off, s_chip.stride)) {
        s_chip.status = STATUS_READY | STATUS_FAIL;
        return;
    }
    s_chip.status = STATUS_READY;
    touch(off, s_chip.stride);
    switch (next_operation(s_chip.page)) {
    case Outcome::Done:
        land(off, s_chip.stride);
        break;
    case Outcome::Failed:
        s_chip.status = STATUS_READY | STATUS_FAIL;
        break;
    case Outcome::Torn:
        land(off, s_chip.stride / 2);
        break;
    case Outcome::Dropped:
        break;
    }
}

void program_page() {
    program_page_with(land_program);
}

void erase_block() {
    const unsigned long first = s_chip.erase_page;
    const size_t off = page_offset(first);
    const size_t bytes = (size_t)s_chip.pages_per_block * s_chip.stride;
    s_chip.column = 0;
    s_chip.page = first + 1;
    if (!writable_range(off, bytes)) {
        s_chip.status = STATUS_READY | STATUS_FAIL;
        return;
    }
    s_chip.status = STATUS_READY;
    touch(off, bytes);
    switch (next_operation(first)) {
    case Outcome::Done:
        memset(s_img.map + off, 0xFF, bytes);
        written(off, bytes);
        break;
    case Outcome::Failed:
        s_chip.status = STATUS_READY | STATUS_FAIL;
        break;
    case Outcome::Torn:
        memset(s_img.map + off, 0xFF, (size_t)(s_chip.pages_per_block / 2) * s_chip.stride);
        written(off, (size_t)(s_chip.pages_per_block / 2) * s_chip.stride);
        break;
    case Outcome::Dropped:
        break;
    }
}

unsigned char image_byte(size_t offset) {
    if (offset >= s_img.size) return 0x00;
    touch(offset, 1);
    unsigned char b = s_img.map[offset];
    if (s_faults.flip_bit >= 0 && offset == s_faults.flip_offset) b ^= (unsigned char)(1u << s_faults.flip_bit);
    return b;
}

}  // namespace

extern "C" {

int yxsmc_attach(unsigned char* map, size_t size, int writable,
                 void (*release)(unsigned char* map, size_t size, int writable)) {
    yxsmc_close();
    s_img.open = true;
    s_img.map = size ? map : nullptr;
    s_img.size = map ? size : 0;
    s_img.writable = writable != 0;
    s_img.release = release;
    s_chip = Chip();
    yxsmc_fault_reset();
    return 0;
}

void yxsmc_set_writer(yxsmc_writer_fn writer) { s_img.writer = s_img.open ? writer : nullptr; }

void yxsmc_set_reader(yxsmc_reader_fn reader) {
    s_img.reader = s_img.open ? reader : nullptr;
    memset(s_touched, 0, sizeof s_touched);
}

void yxsmc_close(void) {
    yxsmc_reset();
    yxsmc_free_all();
    if (s_img.open && s_img.release) s_img.release(s_img.map, s_img.size, s_img.writable);
    s_img = Image();
}

int yxsmc_is_open(void) {
    return s_img.open;
}

size_t yxsmc_image_size(void) {
    return s_img.size;
}

int yxsmc_holds(const void* addr) {
    const unsigned char* p = static_cast<const unsigned char*>(addr);
    return s_img.map && p >= s_img.map && p < s_img.map + s_img.size;
}

void yxsmc_reset(void) {
    s_chip.addr_count = 0;
    s_chip.prog_loaded = false;
    s_chip.cmd = CMD_RESET;
}

void yxsmc_header_id(unsigned char* p_id) {
    p_id[0] = s_img.size >= 2 ? s_img.map[0] : 0xFF;
    p_id[1] = s_img.size >= 2 ? s_img.map[1] : 0xFF;
}

void yxsmc_set_geometry(unsigned page_size, unsigned pages_per_block, int four_cycles) {
    s_chip.page_size = page_size == 256 ? 256 : 512;
    s_chip.stride = yxsmc_page_stride(s_chip.page_size);
    s_chip.pages_per_block = pages_per_block ? pages_per_block : 1;
    s_chip.four_cycles = four_cycles ? 1 : 0;
}

unsigned yxsmc_page_stride(unsigned page_size) {
    return page_size == 256 ? 264 : 528;
}

size_t yxsmc_page_offset(unsigned long page) {
    return page_offset(page);
}

void yxsmc_command(unsigned char cmd) {
    switch (cmd) {
    case CMD_ERASE_CFM:
        if (s_chip.cmd == CMD_ERASE) erase_block();
        s_chip.cmd = cmd;
        break;
    case CMD_PROGRAM:
        if (s_chip.cmd == CMD_SEQ_IN) program_page();
        s_chip.cmd = cmd;
        break;
    case CMD_STATUS:
        s_chip.cmd = cmd;
        return;  // the status of the last program or erase stays readable
    case CMD_READ_ID:
        s_chip.id_index = 0;
        s_chip.cmd = cmd;
        break;
    default:
        s_chip.cmd = cmd;
        break;
    }
    s_chip.addr_count = 0;
    if (cmd != CMD_PROGRAM && cmd != CMD_ERASE_CFM) s_chip.status = STATUS_READY;
}

void yxsmc_address(unsigned char addr) {
    if (!takes_address()) return;
    if (s_chip.addr_count == 0) {
        s_chip.page = 0;
        s_chip.column = 0;
        memset(s_chip.addr, 0, sizeof s_chip.addr);
    }
    s_chip.addr[s_chip.addr_count++] = addr;
    if (s_chip.addr_count < address_cycles()) return;
    s_chip.addr_count = 0;
    decode_address();
}

void yxsmc_write(unsigned char data) {
    if (!loading()) return;
    if (s_chip.column < s_chip.stride) s_chip.prog[s_chip.column] = data;
    s_chip.column++;
}

unsigned char yxsmc_read(void) {
    switch (s_chip.cmd) {
    case CMD_READ1:
    case CMD_READ1_1:
    case CMD_READ2: {
        // Sequential reads run on into the next page, as on the chip.
        const unsigned char b = image_byte(page_offset(s_chip.page) + s_chip.column);
        s_chip.column++;
        return b;
    }
    case CMD_STATUS:
        return s_chip.status;
    case CMD_SEQ_IN:
        return 0;
    case CMD_READ_ID: {
        unsigned char id[2];
        yxsmc_header_id(id);
        const unsigned i = s_chip.id_index++;
        return i < 2 ? id[i] : 0xFF;
    }
    default:
        return 0xFF;
    }
}

// Runs of data cycles, as the chip driver's page loops issue them: the same
// bytes as one yxsmc_read / yxsmc_write each, without a call per byte.
void yxsmc_read_run(unsigned char* dst, size_t n) {
    if (!reading()) {
        for (size_t i = 0; i < n; ++i) dst[i] = yxsmc_read();
        return;
    }
    const size_t start = page_offset(s_chip.page) + s_chip.column;
    size_t inside = start < s_img.size ? s_img.size - start : 0;
    if (inside > n) inside = n;
    if (inside && s_img.reader && inside <= kSmallRead && untouched(start, inside) &&
        s_img.reader(dst, inside, start) == inside) {
        // read from the file, the map left alone
    } else if (inside) {
        touch(start, inside);
        memcpy(dst, s_img.map + start, inside);
    }
    memset(dst + inside, 0x00, n - inside);  // past a short image, as image_byte
    if (s_faults.flip_bit >= 0 && s_faults.flip_offset >= start && s_faults.flip_offset < start + inside)
        dst[s_faults.flip_offset - start] ^= (unsigned char)(1u << s_faults.flip_bit);
    s_chip.column += n;
}

void yxsmc_write_run(const unsigned char* src, size_t n) {
    if (!loading()) return;
    if (s_chip.column < s_chip.stride) {
        size_t room = s_chip.stride - s_chip.column;
        memcpy(s_chip.prog + s_chip.column, src, n < room ? n : room);
    }
    s_chip.column += n;
}

const unsigned char* yxsmc_read_window(size_t* n) {
    *n = 0;
    if (!reading()) return nullptr;
    const size_t start = page_offset(s_chip.page) + s_chip.column;
    if (start >= s_img.size) return nullptr;
    size_t inside = s_img.size - start;
    // The flipped byte itself is read as a single cycle, which flips it.
    if (s_faults.flip_bit >= 0 && s_faults.flip_offset >= start && s_faults.flip_offset - start < inside)
        inside = s_faults.flip_offset - start;
    if (inside == 0) return nullptr;
    *n = inside;
    return s_img.map + start;
}

void yxsmc_read_done(size_t n) {
    if (!reading() || n == 0) return;
    touch(page_offset(s_chip.page) + s_chip.column, n);
    s_chip.column += n;
}

unsigned char* yxsmc_write_window(size_t* n) {
    *n = 0;
    if (!loading() || s_chip.column >= s_chip.stride) return nullptr;
    *n = s_chip.stride - s_chip.column;
    return s_chip.prog + s_chip.column;
}

void yxsmc_write_done(size_t n) {
    if (loading()) s_chip.column += n;
}

#ifndef YXSMC_CYCLES_ONLY
// The whole operations do what their cycles one by one would do. A run of
// address cycles that gives a whole address from its first cycle on (the
// usual case) is taken in one step, and then a program lands its bytes
// straight from the caller's; anything else goes cycle by cycle. Returns
// whether the address was taken in one step.
static bool address_run(const unsigned char* addr, int n) {
    if (n > 0 && n == address_cycles() && s_chip.addr_count == 0 && takes_address()) {
        for (int i = 0; i < (int)sizeof s_chip.addr; ++i) s_chip.addr[i] = i < n ? addr[i] : 0;
        decode_address();
        return true;
    }
    for (int i = 0; i < n; ++i) yxsmc_address(addr[i]);
    return false;
}

void yxsmc_read_op(unsigned char cmd, const unsigned char* addr, int n, unsigned char* dst, size_t count) {
    yxsmc_command(cmd);
    address_run(addr, n);
    yxsmc_read_run(dst, count);
}

static unsigned char status_read() {
    yxsmc_command(CMD_STATUS);
    return yxsmc_read();
}

unsigned char yxsmc_program_op(const unsigned char* addr, int n, const unsigned char* data, size_t n_data,
                               const unsigned char* more, size_t n_more) {
    yxsmc_command(CMD_READ1);
    yxsmc_command(CMD_SEQ_IN);
    if (!address_run(addr, n) || !loading()) {
        yxsmc_write_run(data, n_data);
        yxsmc_write_run(more, n_more);
        yxsmc_command(CMD_PROGRAM);
        return status_read();
    }
    // The data cycles: the column moves past them, and their bytes land
    // from the caller's runs at the confirm, as they would from the page
    // buffer (no byte past the page's end lands either way).
    s_chip.column += n_data + n_more;
    program_page_with([&](size_t off, unsigned long end) { land_runs(off, end, data, n_data, more); });
    s_chip.cmd = CMD_PROGRAM;
    s_chip.addr_count = 0;
    return status_read();
}

unsigned char yxsmc_erase_op(const unsigned char* addr, int n) {
    yxsmc_command(CMD_ERASE);
    address_run(addr, n);
    yxsmc_command(CMD_ERASE_CFM);
    return status_read();
}
#endif

void yxsmc_fault_reset(void) {
    s_faults = Faults();
}

void yxsmc_fault_fail_op(unsigned long n) {
    s_faults.fail_at = n ? s_faults.ops + n : 0;
}

void yxsmc_fault_fail_block(unsigned long block) {
    if (s_faults.fail_block_count < MAX_FAIL_BLOCKS) s_faults.fail_blocks[s_faults.fail_block_count++] = block;
}

void yxsmc_fault_flip_bit(size_t offset, int bit) {
    s_faults.flip_offset = offset;
    s_faults.flip_bit = (bit >= 0 && bit < 8) ? bit : -1;
}

void yxsmc_fault_power_cut(unsigned long n, int tear) {
    s_faults.cut_after = n ? s_faults.ops + n : 0;
    s_faults.tear = tear;
    s_faults.power_lost = false;
}

int yxsmc_power_lost(void) {
    return s_faults.power_lost ? 1 : 0;
}

unsigned long yxsmc_op_count(void) {
    return s_faults.ops;
}

}  // extern "C"
