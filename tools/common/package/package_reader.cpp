// Reading a package file back, field by field in file order, so that a
// read that stops early leaves everything before the failure in place for
// the listing. Every length in the file is checked against the bytes that
// are really left before anything is allocated or skipped.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "package/package.h"
#include "text/console_text_decode.h"

namespace yx {

namespace {

// Reads little-endian fields from an open file against a budget: left_ starts at the file's size
// and drops by each amount read or skipped. A failed call leaves left_ unchanged although the file
// position may have moved, so the caller has to stop at the first false.
class PackageIn {
public:
    PackageIn(std::FILE* file, std::uint64_t size) : file_(file), left_(size) {}

    bool bytes(void* dst, std::size_t n) {
        // An empty file's data vector may have no address, so a zero length returns before fread
        // sees the pointer.
        if (n == 0) return true;
        if (n > left_ || std::fread(dst, 1, n, file_) != n) return false;
        left_ -= n;
        return true;
    }
    bool u8(std::uint8_t& v) { return bytes(&v, 1); }
    bool u16(std::uint16_t& v) {
        std::uint8_t b[2];
        if (!bytes(b, 2)) return false;
        // Low byte first: 0x34 0x12 in the file gives 0x1234.
        v = std::uint16_t(b[0] | b[1] << 8);
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint8_t b[4];
        if (!bytes(b, 4)) return false;
        // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
        // more shifted by 24 would not fit.
        v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
            std::uint32_t(b[3]) << 24;
        return true;
    }
    // n bytes taken as a NUL-terminated text (a missing NUL ends it at n).
    bool text(std::string& out, std::size_t n) {
        if (n > left_) return false;
        std::string raw(n, '\0');
        if (!bytes(raw.data(), n)) return false;
        // The whole field is consumed but only the part before the first NUL is kept: a 9-byte
        // field holding "ABC" and six NULs yields "ABC".
        out = from_console_text(std::string(raw.c_str(), strnlen(raw.c_str(), n)));
        return true;
    }
    // The length byte counts the NUL, so "abc" is stored with length 4. A length of 0 gives an
    // empty text.
    bool counted(std::string& out) {
        std::uint8_t n = 0;
        return u8(n) && text(out, n);
    }
    bool skip(std::uint64_t n) {
        // fseek can succeed beyond the end of a file, so the comparison with left_ is what detects
        // a truncated one.
        if (n > left_ || std::fseek(file_, static_cast<long>(n), SEEK_CUR) != 0) return false;
        left_ -= n;
        return true;
    }
    std::uint64_t left() const { return left_; }

private:
    std::FILE* file_;
    std::uint64_t left_;
};

}  // namespace

class PackageReader {
public:
    PackageReader(Package& package, PackageIn& in, bool keep_data)
        : package_(package), in_(in), keep_data_(keep_data) {}

    int read() {
        int rc = read_header();
        if (rc != kPackageOk) return rc;
        std::uint32_t reserved = 0;
        if (!in_.u32(reserved) || !in_.u32(package_.list.declared_count)) return short_read();
        // The count alone ends the loop; an end entry does not. Nothing is reserved from the
        // count, so an inflated one simply fails at the first missing byte.
        for (std::uint32_t i = 0; i < package_.list.declared_count; ++i) {
            rc = read_entry();
            if (rc != kPackageOk) return rc;
        }
        return kPackageOk;
    }

private:
    int short_read() { return package_.fail(kPackageShortRead, package_.file_path); }

    int read_header() {
        char magic[4];
        // Shorter than its magic (an empty file): no package at all.
        if (!in_.bytes(magic, 4) || std::memcmp(magic, package_variant_info(package_.variant()).magic, 4) != 0)
            return package_.fail(kPackageBadMagic, package_.file_path);
        PackageHeader& h = package_.header;
        std::uint32_t reserved = 0;
        std::uint16_t path_len = 0;
        // The && chain fixes the file order and stops at the first short field, keeping those
        // already stored. path_len must be read before the text it measures.
        bool ok = in_.u32(reserved) && in_.text(h.app_name, kAppNameField) &&
                  in_.u16(h.version_major) && in_.u16(h.version_minor) &&
                  in_.text(h.title, kTitleField) && in_.text(h.maker, kMakerField) &&
                  in_.u16(h.year) && in_.u8(h.month) && in_.u8(h.day) && in_.u16(path_len) &&
                  in_.text(h.target_path, path_len);
        return ok ? kPackageOk : short_read();
    }

    // Entries join the list only when read whole.
    int read_entry() {
        PackageEntry entry;
        if (!in_.u8(entry.type)) return short_read();
        // An unknown type is read like a folder, with path and name but no size or contents.
        if (entry.type != kEntryEnd) {
            if (!in_.counted(entry.path) || !in_.counted(entry.name)) return short_read();
            if (entry.type == kEntryFile) {
                int rc = read_contents(entry);
                if (rc != kPackageOk) return rc;
            }
        }
        package_.list.entries.push_back(std::move(entry));
        return kPackageOk;
    }

    int read_contents(PackageEntry& entry) {
        // Checked before the resize below: a claimed 4,000,000,000 bytes with 10 left is a short
        // read, not a huge allocation.
        if (!in_.u32(entry.size) || entry.size > in_.left()) return short_read();
        if (!keep_data_) return in_.skip(entry.size) ? kPackageOk : short_read();
        try {
            entry.data.resize(entry.size);
        } catch (const std::bad_alloc&) {
            return package_.fail(kPackageNoMemory, package_.file_path);
        }
        return in_.bytes(entry.data.data(), entry.size) ? kPackageOk : short_read();
    }

    Package& package_;
    PackageIn& in_;
    bool keep_data_;
};

int Package::read(const std::string& path, bool keep_data) {
    result_ = kPackageOk;
    failed_item_.clear();
    failure_detail_.clear();
    header = PackageHeader{};
    list = PackageEntryList{};
    // Set before anything can fail, because the reader names this path in its failures.
    file_path = path;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file && errno == ENOENT) return fail(kPackageCannotOpen, path, "파일을 찾을 수 없습니다");
    if (!file && errno == EACCES) return fail(kPackageCannotOpen, path, "파일을 읽을 권한이 없습니다");
    if (!file) return fail(kPackageCannotOpen, path);
    struct stat st {};
    // fopen can succeed on a folder, and only a regular file's st_size is a usable byte budget.
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(file);
        return fail(kPackageCannotOpen, path, "일반 파일이 아닙니다");
    }
    PackageIn in(file, static_cast<std::uint64_t>(st.st_size));
    int rc = PackageReader(*this, in, keep_data).read();
    std::fclose(file);
    return rc;
}

}  // namespace yx
