// Target of an export. Binary form writes bytes as given; text form writes
// each line feed as CR LF, so text exports are the same bytes on every host.
// Writes are buffered; a failed write is remembered and reported by close().
// The bytes go to a temporary file that replaces the target only when
// close() succeeds (fileio/replacing_file.h): an export that fails, or is
// never closed, leaves an existing target as it was.
// An OutFile can also collect its bytes in memory (tests, fuzzing).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/replacing_file.h"

namespace yx {

enum class OutForm { Binary, Text };

class OutFile {
public:
    OutFile() = default;
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    ~OutFile() = default;

    // Starts the new content of PATH; with APPEND the new data goes after
    // what the file holds. False when the file cannot be written (or, with
    // APPEND, an existing file cannot be read).
    bool open(const std::string& path, OutForm form, bool append = false);
    // Collects the bytes in memory instead of a file.
    void open_memory(OutForm form);

    OutForm form() const { return form_; }

    void put(uint8_t b) {
        if (buf_.size() >= kBufSize) flush();
        buf_.push_back(b);
        ++written_;
    }
    void write(const void* data, size_t n);
    void put_u16le(uint32_t v);
    void put_u32le(uint32_t v);
    // Text with line feeds translated in text form.
    void text(std::string_view s);
    void textf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Bytes written since open: offsets of this export's own data, also when
    // appending to an existing file.
    uint64_t written() const { return written_; }
    // Overwrites bytes already written, at an offset counted like written().
    void patch(uint64_t offset, const void* data, size_t n);
    void patch_u32le(uint64_t offset, uint32_t v);

    // Flushes and puts the file in place; false (target untouched) when any
    // write failed.
    bool close();
    // The collected bytes of open_memory(), complete after close().
    const std::vector<uint8_t>& memory() const { return mem_; }

private:
    static constexpr size_t kBufSize = 64 * 1024;
    void flush();

    ReplacingFile file_;
    FILE* fp_ = nullptr;  // owned by file_
    bool in_memory_ = false;
    bool failed_ = false;
    OutForm form_ = OutForm::Binary;
    uint64_t base_ = 0;     // file offset where this export's data starts
    uint64_t written_ = 0;  // bytes this export wrote
    std::vector<uint8_t> buf_;
    std::vector<uint8_t> mem_;
};

// The export name a target gives: its file name without its folder and
// without everything from its first '.'.
std::string export_name_of(const std::string& target);

// NAME made a C identifier, so the declaration of a text export compiles:
// an ASCII character other than a letter, digit or '_' becomes '_'; a
// character outside ASCII becomes '_' and its code page 949 bytes in hex
// ("나무" is _B3AA_B9AB), so distinct Korean names stay distinct; a leading
// digit gets a '_' before it. A name that is already an identifier stays
// as it is.
std::string c_identifier(const std::string& name);

// The array name of a text export: the C identifier of the export name.
std::string array_name_of(const std::string& target);

}  // namespace yx
