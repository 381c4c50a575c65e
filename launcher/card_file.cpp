#include "card_file.h"

namespace yxboot {

unsigned char* read_card_file(const char* path, udword* size) {
    F_HANDLE h;
    udword got = 0;
    if (YxFileGetSize(path, size) != SM_OK || YxFileOpen(path, OPEN_R, &h) != SM_OK) return nullptr;
    auto* data = (unsigned char*)yx_mem_func.malloc(*size ? *size : 1);
    if (data && (YxFileRead(h, data, *size, &got) != SM_OK || got != *size)) {
        yx_mem_func.free(data);
        data = nullptr;
    }
    YxFileClose(h);
    return data;
}

}  // namespace yxboot
