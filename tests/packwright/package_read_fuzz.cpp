// Fuzz target: any bytes read as a package and as a patch, with and without
// their contents, then listed.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "package/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("package", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0) std::abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    for (yx::PackageVariant v : {yx::PackageVariant::Package, yx::PackageVariant::Patch}) {
        for (bool keep : {false, true}) {
            yx::Package package(v);
            int rc = package.read(path, keep);
            std::string listing = package.listing();
            if (rc == yx::kPackageOk && package.list.entries.size() != package.list.declared_count)
                std::abort();
            if (listing.empty()) std::abort();
        }
    }
    return 0;
}
