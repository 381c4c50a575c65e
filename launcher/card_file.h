// A whole card file read into a heap block (free it with
// yx_mem_func.free); null when it cannot be opened or read whole.
#pragma once

#include "yxlib.h"

namespace yxboot {

unsigned char* read_card_file(const char* path, udword* size);

}  // namespace yxboot
