// Package and patch files: a folder tree carried in one file for
// installation below a target path on the console.
//
// The free package (".fpk", magic "YXKG") and the patch (".yxt", magic
// "PTCH") share one layout; only the magic, the default target path and the
// maker label differ, so one implementation serves both, chosen by variant.
//
// Layout, little-endian, no alignment:
//   header:  magic[4] reserved[4] app[9] major[2] minor[2] title[64]
//            maker[32] year[2] month[1] day[1] L[2] target[L]
//   list:    reserved[4] N[4] then N entries
//   entry:   type[1] ('0' folder, '1' file, '2' end; end has nothing more)
//            P[1] path[P] M[1] name[M]            (every type but end)
//            S[4] data[S]                         (files only)
//
// Texts and names are kept in memory as UTF-8 and stored in the console's
// encoding (code page 949), where the byte limits are counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yx {

enum class PackageVariant { Package, Patch };

// Result codes of the package operations; 0 is success.
inline constexpr int kPackageOk = 0;
inline constexpr int kPackageNoMemory = -3;      // no memory for a file's contents
inline constexpr int kPackageShortRead = -4;     // the file ended inside a field
inline constexpr int kPackageShortWrite = -5;    // a write wrote fewer bytes than asked
inline constexpr int kPackageCannotCreate = -6;  // the target could not be created
inline constexpr int kPackageCannotOpen = -7;    // a source item could not be opened
inline constexpr int kPackageBadMagic = -8;      // not the variant's magic
inline constexpr int kPackageBadName = -9;       // a name or path the format cannot carry
inline constexpr int kPackageTooLarge = -10;     // a file of 4 GiB or more
inline constexpr int kPackageTargetIsSource = -11;  // the target is one of the files packed

inline constexpr std::uint8_t kEntryFolder = '0';
inline constexpr std::uint8_t kEntryFile = '1';
inline constexpr std::uint8_t kEntryEnd = '2';

// One-byte lengths include the NUL, so a name or relative path holds at
// most 254 bytes.
inline constexpr std::size_t kMaxEntryText = 254;
// Field sizes of the header, each NUL-terminated.
inline constexpr std::size_t kAppNameField = 9;
inline constexpr std::size_t kTitleField = 64;
inline constexpr std::size_t kMakerField = 32;
inline constexpr std::size_t kHeaderFixedSize = 123;  // up to the target path

struct PackageVariantInfo {
    const char* magic;           // four bytes
    const char* default_target;  // console path
    const char* extension;       // "fpk" / "yxt"
    const char* maker_label;     // "developer" / "vendor"
    const char* short_name;      // "FPK" / "YXT"
};
const PackageVariantInfo& package_variant_info(PackageVariant variant);

struct PackageHeader {
    std::string app_name;      // at most 8 bytes
    std::uint16_t version_major = 0;
    std::uint16_t version_minor = 0;
    std::string title;         // at most 63 bytes
    std::string maker;         // developer or vendor, at most 31 bytes
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::string target_path;   // console path, "yx:\dir"
};

// Empty when the header fits its fields, otherwise the reason (Korean text).
std::string check_package_header(const PackageHeader& header);

// The numbers as typed, before they go into the header's 16- and 8-bit
// fields: versions 0 to 65535, a date that exists (years 1 to 9999), or
// 0-0-0 for none.
// Empty when they fit, otherwise the reason (Korean text).
std::string check_package_numbers(long long major, long long minor, long long year, long long month,
                                  long long day);

struct PackageEntry {
    std::uint8_t type = kEntryEnd;
    std::string path;                 // holding folder, "" or "\a\b"
    std::string name;
    std::uint32_t size = 0;           // file data size
    std::vector<std::uint8_t> data;   // contents, when held in memory
    std::string source;               // PC file the contents are copied from
    std::uint64_t source_device = 0;  // which file `source` is, as the walk saw it
    std::uint64_t source_inode = 0;
};

// A symbolic link the walk did not follow: one that leads out of the
// chosen folder, or to an item inside it, which is packed at its own place.
struct SkippedLink {
    std::string path;
    bool leaves_folder = false;
};
// The user's text for a skipped link (Korean).
std::string skipped_link_text(const SkippedLink& link);

struct PackageEntryList {
    std::uint32_t declared_count = 0;  // N as read from a file
    std::vector<PackageEntry> entries;
};

// One make or read. A made package keeps only the source paths of its
// files and copies their contents while it is written, so memory stays
// small whatever the size of the tree.
class Package {
public:
    explicit Package(PackageVariant variant) : variant_(variant) {}

    PackageVariant variant() const { return variant_; }
    PackageHeader header;
    PackageEntryList list;
    std::string file_path;  // the package file, once written or read

    // Walks source_folder into the entry list and appends the end entry.
    // On failure the entries collected so far stay, the end entry is not
    // appended, and failed_item() names the PC item at fault.
    int build(const std::string& source_folder);

    // Writes header and list to target. The file appears only when it was
    // written whole: it is written beside the target under a temporary
    // name and renamed at the end, so a failure leaves no broken package
    // (and an existing target untouched). A target that is one of the
    // files in the list is never written over: an earlier package of the
    // same variant there is left out of the list and replaced, any other
    // file is refused (kPackageTargetIsSource).
    int write(const std::string& target);

    // Reads a package file. Lengths in the file are never trusted: nothing
    // is read or allocated past the end of the file. Whatever was read
    // before a failure stays in header and list. With keep_data false the
    // file contents are skipped (a listing needs only their sizes).
    int read(const std::string& path, bool keep_data = true);

    // The text listing, each line ending in CR LF.
    std::string listing() const;

    // Set by a failed build, write or read.
    const std::string& failed_item() const { return failed_item_; }
    // Symbolic links the walk skipped, in walk order.
    const std::vector<SkippedLink>& skipped_links() const { return skipped_links_; }
    // The reason of the last failure with the item and the code, for the
    // user ("" after success).
    std::string failure_text() const;
    int result() const { return result_; }

private:
    friend class PackageWalk;
    friend class PackageWriter;
    friend class PackageReader;
    int fail(int code, const std::string& item, const std::string& detail = {});
    int leave_out_target(const std::string& target);

    PackageVariant variant_;
    int result_ = kPackageOk;
    std::string failed_item_;
    std::string failure_detail_;
    std::vector<SkippedLink> skipped_links_;
};

// Korean text of a result code.
std::string package_message(int code);

}  // namespace yx
