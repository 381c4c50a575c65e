// Packages (.fpk) and patches (.yxt) as the installer reads them: the
// header it shows, and every folder and file with its full path on the
// card, checked before anything is written.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace yxboot {

const int kCardPathBytes = 256;  // a full path on the card with its NUL

struct PackageInfo {
    bool patch = false;
    char app[9] = {};
    unsigned major = 0, minor = 0;
    char title[65] = {};
    char maker[33] = {};
    unsigned year = 0, month = 0, day = 0;
    char target[kCardPathBytes] = {};
};

struct PackageItem {
    bool folder = false;
    char path[kCardPathBytes] = {};  // target, the item's folder, its name
    uint32_t offset = 0, size = 0;   // a file's bytes in the package
};

// Reads the header; null on success, else the message to show.
const char* package_header(const uint8_t* data, size_t size, PackageInfo* info, size_t* entries_at);

// Walks every entry: each item's path must stay below the target folder
// and each file's bytes must lie inside the package; the walk ends at the
// end entry, which must be the last. `visit` (may be null) sees each item
// in order and may stop the walk with a message of its own.
typedef const char* (*PackageVisit)(const PackageItem& item, void* context);
const char* package_walk(const uint8_t* data, size_t size, const PackageInfo& info, size_t entries_at,
                         PackageVisit visit, void* context);

}  // namespace yxboot
