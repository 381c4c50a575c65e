// The package layout: magic, reserved word, application name, version,
// title, maker, date, target path; then a reserved word, the number of
// entries and the entries (folder '0', file '1', end '2').
#include "package_plan.h"

#include <string.h>

namespace yxboot {

namespace {

uint32_t word(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t half(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

void text(char* dst, const uint8_t* src, size_t n) {
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// One folder or file name: not empty, not "." or "..", no separator, no
// drive colon, no control byte.
bool plain_name(const char* s, size_t n) {
    if (n == 0 || (n == 1 && s[0] == '.') || (n == 2 && s[0] == '.' && s[1] == '.')) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)s[i];
        if (c < 0x20 || c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

// A relative folder path: empty, or "\a\b" with plain names.
bool plain_relative(const char* s) {
    if (!*s) return true;
    if (*s != '\\') return false;
    while (*s == '\\') {
        const char* name = ++s;
        while (*s && *s != '\\') ++s;
        if (!plain_name(name, (size_t)(s - name))) return false;
    }
    return *s == '\0';
}

// "yx:\" followed by plain names separated by single backslashes.
bool plain_target(const char* s) {
    if (strncmp(s, "yx:\\", 4) != 0) return false;
    if (!s[4]) return true;
    return plain_relative(s + 3) && s[strlen(s) - 1] != '\\';
}

// A string field of the entry list: length byte, bytes, NUL at the end.
const char* take_string(const uint8_t* data, size_t size, size_t* at, char* out, size_t out_size) {
    if (*at >= size) return "The package is truncated";
    size_t n = data[(*at)++];
    if (n == 0 || n > size - *at) return "The package is truncated";
    if (data[*at + n - 1] != 0 || memchr(data + *at, 0, n - 1) || n > out_size) return "The package is damaged";
    memcpy(out, data + *at, n);
    *at += n;
    return nullptr;
}

bool join(char* out, const char* target, const char* rel, const char* name) {
    size_t t = strlen(target);
    bool sep = t > 0 && target[t - 1] != '\\';
    size_t need = t + (sep ? 1 : 0) + strlen(rel) + 1 + strlen(name) + 1;
    if (need > (size_t)kCardPathBytes) return false;
    strcpy(out, target);
    // The relative folder begins with its own backslash; the name gets one.
    if (*rel) {
        if (!sep) out[--t] = '\0';
        strcat(out, rel);
        strcat(out, "\\");
    } else if (sep) {
        strcat(out, "\\");
    }
    strcat(out, name);
    return true;
}

}  // namespace

const char* package_header(const uint8_t* data, size_t size, PackageInfo* info, size_t* entries_at) {
    *info = PackageInfo{};
    if (size < 123) return "Not a package";
    if (memcmp(data, "YXKG", 4) == 0) info->patch = false;
    else if (memcmp(data, "PTCH", 4) == 0) info->patch = true;
    else return "Not a package";
    text(info->app, data + 8, 8);
    info->major = half(data + 17);
    info->minor = half(data + 19);
    text(info->title, data + 21, 63);
    text(info->maker, data + 85, 31);
    info->year = half(data + 117);
    info->month = data[119];
    info->day = data[120];
    size_t l = half(data + 121);
    if (l == 0 || l > size - 123) return "The package is truncated";
    if (data[123 + l - 1] != 0 || memchr(data + 123, 0, l - 1) || l > sizeof info->target)
        return "The package's target path is damaged";
    memcpy(info->target, data + 123, l);
    if (!plain_target(info->target)) return "The package's target path is not a folder of the card";
    *entries_at = 123 + l;
    return nullptr;
}

const char* package_walk(const uint8_t* data, size_t size, const PackageInfo& info, size_t at,
                         PackageVisit visit, void* context) {
    if (at > size || size - at < 8) return "The package is truncated";
    uint32_t count = word(data + at + 4);
    at += 8;
    for (uint32_t i = 0; i < count; ++i) {
        if (at >= size) return "The package is truncated";
        uint8_t type = data[at++];
        if (type == '2') {
            if (i + 1 != count || at != size) return "The package's size does not match its entries";
            return nullptr;
        }
        if (type != '0' && type != '1') return "The package holds an entry of an unknown kind";
        char rel[kCardPathBytes], name[kCardPathBytes];
        const char* why = take_string(data, size, &at, rel, sizeof rel);
        if (!why) why = take_string(data, size, &at, name, sizeof name);
        if (why) return why;
        if (!plain_relative(rel) || !plain_name(name, strlen(name)))
            return "The package holds a path that leaves its target folder";
        PackageItem item;
        item.folder = type == '0';
        if (!join(item.path, info.target, rel, name)) return "The package holds a path too long for the card";
        if (!item.folder) {
            if (size - at < 4) return "The package is truncated";
            item.size = word(data + at);
            at += 4;
            if (item.size > size - at) return "The package holds a file larger than the package";
            item.offset = (uint32_t)at;
            at += item.size;
        }
        if (visit && (why = visit(item, context))) return why;
    }
    return "The package is incomplete (it has no end entry)";
}

}  // namespace yxboot
