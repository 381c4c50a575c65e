// Writing a package: header, then the entry list, file contents copied in
// blocks from their source files (or from memory when the entry holds
// them). The file is built under a temporary name beside the target and
// renamed over it only when every byte was written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>

#include "fileio/replacing_file.h"
#include "package/package.h"
#include "text/console_text.h"

namespace yx {

namespace {

constexpr std::size_t kCopyBlock = 1u << 20;
constexpr std::size_t kOutBuffer = 256u << 10;

class PackageOut {
public:
    explicit PackageOut(std::FILE* file) : file_(file) {}

    bool bytes(const void* data, std::size_t size) {
        if (size == 0) return ok_;  // an empty file's data may have no address
        ok_ = ok_ && std::fwrite(data, 1, size, file_) == size;
        return ok_;
    }
    bool u8(std::uint8_t v) { return bytes(&v, 1); }
    bool u16(std::uint16_t v) {
        std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
        return bytes(b, 2);
    }
    bool u32(std::uint32_t v) {
        std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                             std::uint8_t(v >> 24)};
        return bytes(b, 4);
    }
    // A NUL-padded field of `width` bytes in console text; the checks keep
    // it short enough for its NUL.
    bool field(const std::string& text, std::size_t width) {
        const std::string console = to_console_text(text);
        std::uint8_t buf[kTitleField] = {};
        std::memcpy(buf, console.data(), std::min(console.size(), width - 1));
        return bytes(buf, width);
    }
    // A console text with its NUL, preceded by its one-byte length.
    bool counted(const std::string& text) {
        const std::string console = to_console_text(text);
        return u8(static_cast<std::uint8_t>(console.size() + 1)) &&
               bytes(console.c_str(), console.size() + 1);
    }
    bool ok() const { return ok_; }

private:
    std::FILE* file_;
    bool ok_ = true;
};

// Whether the file begins with the variant's magic: a package the same
// make wrote there before.
bool is_package_file(const std::string& path, PackageVariant variant) {
    char magic[4] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool whole = ::read(fd, magic, 4) == 4;
    ::close(fd);
    return whole && std::memcmp(magic, package_variant_info(variant).magic, 4) == 0;
}

}  // namespace

class PackageWriter {
public:
    PackageWriter(Package& package, std::FILE* file) : package_(package), out_(file) {}
    ~PackageWriter() { close_folder(); }
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    int write() {
        if (!write_header() || !out_.u32(0) ||
            !out_.u32(static_cast<std::uint32_t>(package_.list.entries.size())))
            return package_.fail(kPackageShortWrite, package_.file_path);
        for (const PackageEntry& entry : package_.list.entries) {
            int rc = write_entry(entry);
            if (rc != kPackageOk) return rc;
        }
        return kPackageOk;
    }

private:
    bool write_header() {
        const PackageHeader& h = package_.header;
        out_.bytes(package_variant_info(package_.variant()).magic, 4);
        out_.u32(0);
        out_.field(h.app_name, kAppNameField);
        out_.u16(h.version_major);
        out_.u16(h.version_minor);
        out_.field(h.title, kTitleField);
        out_.field(h.maker, kMakerField);
        out_.u16(h.year);
        out_.u8(h.month);
        out_.u8(h.day);
        const std::string target = to_console_text(h.target_path);
        out_.u16(static_cast<std::uint16_t>(target.size() + 1));
        return out_.bytes(target.c_str(), target.size() + 1);
    }

    int write_entry(const PackageEntry& entry) {
        out_.u8(entry.type);
        if (entry.type == kEntryEnd) return done();
        out_.counted(entry.path);
        out_.counted(entry.name);
        if (entry.type != kEntryFile) return done();
        out_.u32(entry.size);
        if (entry.source.empty()) {
            if (entry.data.size() < entry.size) return package_.fail(kPackageShortRead, entry.name);
            out_.bytes(entry.data.data(), entry.size);
            return done();
        }
        return copy_source(entry);
    }

    int done() { return out_.ok() ? kPackageOk : package_.fail(kPackageShortWrite, package_.file_path); }

    // Copies exactly entry.size bytes, the size the walk saw. Plain reads
    // of the open file: a stream would ask for the file's status once more
    // for each of many small files.
    int copy_source(const PackageEntry& entry) {
        const int in = open_source(entry.source);
        if (in < 0) return package_.fail(kPackageCannotOpen, entry.source);
        if (!block_) block_.reset(new (std::nothrow) std::uint8_t[kCopyBlock]);
        if (!block_) {
            ::close(in);
            return package_.fail(kPackageNoMemory, entry.source);
        }
        std::uint32_t left = entry.size;
        int rc = kPackageOk;
        while (left > 0 && rc == kPackageOk) {
            const std::size_t want = std::min<std::size_t>(left, kCopyBlock);
            const std::size_t got = read_fully(in, block_.get(), want);
            if (got != want) rc = package_.fail(kPackageShortRead, entry.source);
            else if (!out_.bytes(block_.get(), got)) rc = package_.fail(kPackageShortWrite, package_.file_path);
            left -= static_cast<std::uint32_t>(got);
        }
        ::close(in);
        return rc;
    }

    // Opens a source file relative to its folder, kept open while the
    // files of one folder follow each other, so that each open looks up
    // one name rather than the whole path.
    int open_source(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const std::string folder = path.substr(0, slash + 1);
        if (folder != folder_) {
            close_folder();
            folder_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder_fd_ < 0) return -1;
            folder_ = folder;
        }
        return ::openat(folder_fd_, path.c_str() + slash + 1, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }

    void close_folder() {
        if (folder_fd_ >= 0) ::close(folder_fd_);
        folder_fd_ = -1;
        folder_.clear();
    }

    // Reads until `want` bytes are in or the file ends.
    static std::size_t read_fully(int fd, std::uint8_t* to, std::size_t want) {
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::read(fd, to + got, want - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        return got;
    }

    Package& package_;
    PackageOut out_;
    std::unique_ptr<std::uint8_t[]> block_;
    std::string folder_;
    int folder_fd_ = -1;
};

int Package::write(const std::string& target) {
    result_ = kPackageOk;
    failed_item_.clear();
    failure_detail_.clear();
    file_path = target;
    std::string bad_header = check_package_header(header);
    if (!bad_header.empty()) return fail(kPackageBadName, target, bad_header);
    int rc = leave_out_target(target);
    if (rc != kPackageOk) return rc;
    // The stream's buffer is given, not only its size (without one the C
    // library keeps its 4 KiB blocks); it outlives the stream, which
    // `out` closes.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kOutBuffer]);
    ReplacingFile out;
    std::FILE* file = out.open(target);
    if (!file) return fail(kPackageCannotCreate, target);
    if (buffer) std::setvbuf(file, buffer.get(), _IOFBF, kOutBuffer);
    rc = PackageWriter(*this, file).write();
    if (rc == kPackageOk && !out.commit()) rc = fail(kPackageShortWrite, target);
    return rc;
}

// The target may lie inside the packed folder, or be one of its files
// under another name (a hard link). Replacing it would lose that file, so
// it is refused, unless it is an earlier package of this variant: that one
// is no source of the user's and leaves the list.
int Package::leave_out_target(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return kPackageOk;  // not there yet: not in the list
    auto is_target = [&](const PackageEntry& e) {
        return !e.source.empty() && e.source_device == static_cast<std::uint64_t>(st.st_dev) &&
               e.source_inode == static_cast<std::uint64_t>(st.st_ino);
    };
    auto& entries = list.entries;
    if (std::none_of(entries.begin(), entries.end(), is_target)) return kPackageOk;
    if (!is_package_file(target, variant_)) return fail(kPackageTargetIsSource, target);
    entries.erase(std::remove_if(entries.begin(), entries.end(), is_target), entries.end());
    list.declared_count = static_cast<std::uint32_t>(entries.size());
    return kPackageOk;
}

}  // namespace yx
