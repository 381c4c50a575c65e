// The text listing of a package, as the maker dialogs and `packwright list`
// show it; every line ends in CR LF.
#include <cstdio>

#include "package/package.h"

namespace yx {

namespace {

std::string format(const char* pattern, int a, int b = 0, int c = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, a, b, c);
    return buf;
}

void list_entry(std::string& out, int number, const PackageEntry& entry) {
    out += format("[%02d]", number);
    switch (entry.type) {
    case kEntryFolder:
        out += "folder\r\n";
        out += "\tpath : " + entry.path + "\r\n";
        out += "\tname : " + entry.name + "\r\n";
        break;
    case kEntryFile:
        out += " file\r\n";
        out += "\tpath : " + entry.path + "\r\n";
        out += "\tname : " + entry.name + "\r\n";
        out += "\tdata size : " + std::to_string(entry.size) + " bytes\r\n";
        break;
    case kEntryEnd:
        out += " end\r\n";
        break;
    default:  // an unknown type shows only its number
        break;
    }
}

}  // namespace

std::string Package::listing() const {
    const PackageHeader& h = header;
    std::string out;
    out += "app. name : " + h.app_name + "\r\n";
    out += format("version : %d.%d\r\n", h.version_major, h.version_minor);
    out += "title : " + h.title + "\r\n";
    out += std::string(package_variant_info(variant_).maker_label) + " : " + h.maker + "\r\n";
    out += format("date : %04d-%02d-%02d\r\n", h.year, h.month, h.day);
    out += "root target path : " + h.target_path + "\r\n";
    out += std::string(52, '-') + "\r\n";
    int number = 1;
    for (const PackageEntry& entry : list.entries) list_entry(out, number++, entry);
    return out;
}

}  // namespace yx
