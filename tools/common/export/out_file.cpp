/*
 * Writes export output through one buffer, either to a file that close() commits or abandons or to
 * memory, and derives C array names from target paths. Bytes gather in buf_ and flush() moves them
 * on; patch() goes back to overwrite fields already written. A failed write only sets failed_, so
 * a caller can write on and learn the result from close(). open() and open_memory() reset that
 * state for the next output.
 */
#include "export/out_file.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <filesystem>

#include "export/outcome.h"
#include "fileio/creation_problem.h"
#include "text/console_text.h"

namespace yx {

std::string msg_cannot_create(const std::string& path) {
    return with_creation_problem(path + "\n파일을 만들 수 없습니다", path);
}

std::string msg_target_is_source(const std::string& path) {
    return path + "\n원본 파일에는 저장할 수 없습니다. 다른 이름을 입력하십시오";
}

namespace {

// Copies what FROM holds to TO; false on a read or write error.
bool copy_into(const std::string& from, std::FILE* to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    char buf[64 * 1024];
    size_t n;
    bool ok = true;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = std::fwrite(buf, 1, n, to) == n;
    // fread gives 0 both at the end and on an error; ferror tells them apart.
    ok = ok && !std::ferror(in);
    std::fclose(in);
    return ok;
}

}  // namespace

bool OutFile::open(const std::string& path, OutForm form, bool append) {
    form_ = form;
    in_memory_ = false;
    failed_ = false;
    written_ = 0;
    base_ = 0;
    buf_.clear();
    buf_.reserve(kBufSize);
    fp_ = file_.open(path);
    if (!fp_) return false;
    // Appending starts the new file with a copy of the old one, never "a"
    // mode: the appended block's own size field must be patchable in place.
    std::error_code ec;
    // With the error code overload a failed check does not throw; it counts as no old file, and
    // the output starts empty.
    if (append && std::filesystem::exists(path, ec)) {
        if (!copy_into(path, fp_)) {
            file_.abandon();
            // With fp_ null, a later flush(), patch() or close() leaves the abandoned file alone.
            fp_ = nullptr;
            return false;
        }
        // Patch offsets count from the start of the appended block: behind an old file of 100
        // bytes, patch offset 4 lands at byte 104.
        long end = std::ftell(fp_);
        base_ = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    return true;
}

void OutFile::open_memory(OutForm form) {
    form_ = form;
    in_memory_ = true;
    failed_ = false;
    written_ = 0;
    base_ = 0;
    buf_.clear();
    mem_.clear();
}

void OutFile::flush() {
    if (buf_.empty()) return;
    if (in_memory_) {
        mem_.insert(mem_.end(), buf_.begin(), buf_.end());
    } else if (fp_ && std::fwrite(buf_.data(), 1, buf_.size(), fp_) != buf_.size()) {
        failed_ = true;
    }
    // The buffer is emptied even after a failed write, so the loop in write() always finds room
    // and ends.
    buf_.clear();
}

void OutFile::write(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n) {
        // A buffer that has just become full stays so until more data, patch() or close() flushes
        // it.
        if (buf_.size() >= kBufSize) flush();
        size_t k = std::min(n, kBufSize - buf_.size());
        buf_.insert(buf_.end(), p, p + k);
        written_ += k;
        p += k;
        n -= k;
    }
}

void OutFile::put_u16le(uint32_t v) {
    put(static_cast<uint8_t>(v));
    put(static_cast<uint8_t>(v >> 8));
}

void OutFile::put_u32le(uint32_t v) {
    put_u16le(v & 0xFFFF);
    put_u16le(v >> 16);
}

void OutFile::text(std::string_view s) {
    for (char c : s) {
        if (c == '\n' && form_ == OutForm::Text) put('\r');
        put(static_cast<uint8_t>(c));
    }
}

void OutFile::textf(const char* fmt, ...) {
    char small[256];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    // The terminating zero needs a place too: 255 characters fit in small, 256 take the second
    // pass.
    if (static_cast<size_t>(n) < sizeof small) {
        text(std::string_view(small, n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf used up ap, so the arguments are started again.
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    big.resize(n);
    text(big);
}

void OutFile::patch(uint64_t offset, const void* data, size_t n) {
    // The bytes to overwrite may still lie in buf_, so they are moved out first.
    flush();
    if (in_memory_) {
        if (offset + n <= mem_.size()) std::memcpy(mem_.data() + offset, data, n);
        return;
    }
    if (!fp_) return;
    if (std::fseek(fp_, static_cast<long>(base_ + offset), SEEK_SET) != 0 ||
        std::fwrite(data, 1, n, fp_) != n)
        failed_ = true;
    // Later flushes must go on at the end, not behind the patched field.
    std::fseek(fp_, 0, SEEK_END);
}

void OutFile::patch_u32le(uint64_t offset, uint32_t v) {
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    patch(offset, b, 4);
}

bool OutFile::close() {
    flush();
    if (fp_) {
        if (failed_)
            file_.abandon();
        else if (!file_.commit())
            failed_ = true;
        fp_ = nullptr;
    }
    return !failed_;
}

std::string export_name_of(const std::string& target) {
    size_t slash = target.find_last_of('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Cuts at the first dot, not the last: "out/bgm.v2.c" gives "bgm".
    size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

namespace {

// Bytes of the UTF-8 character that starts with `lead` (1 for a stray byte).
std::size_t utf8_length(unsigned char lead) {
    // Leads from 0xF8 up fall through to the next test and give 1, as do continuation bytes 0x80
    // to 0xBF.
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// A character outside ASCII in an identifier: '_' and its two code page 949
// bytes in hex ("가" is _B0A1), or its UTF-8 bytes in hex when the console
// cannot hold it, so two different names never give the same identifier.
std::string hex_of_character(const std::string& character) {
    std::string bytes = to_console_text(character);
    if (bytes == "?") bytes = character;
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "_";
    for (unsigned char b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

}  // namespace

std::string c_identifier(const std::string& name) {
    std::string id;
    for (size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            // A character cut off at the end of the name takes only the bytes that are left.
            const size_t n = std::min(utf8_length(c), name.size() - i);
            id += hex_of_character(name.substr(i, n));
            i += n;
            continue;
        }
        // An identifier cannot start with a digit: "1up" becomes "_1up", while "up1" stays as it
        // is.
        if (id.empty() && std::isdigit(c)) id += '_';
        id += std::isalnum(c) ? static_cast<char>(c) : '_';
        ++i;
    }
    return id;
}

std::string array_name_of(const std::string& target) { return c_identifier(export_name_of(target)); }

}  // namespace yx
