// Tracking allocator of the workbench storage stack: every block handed
// out is recorded, so that re-initialising the stack or closing the image
// releases whatever the stack still held.
#include <stdlib.h>

#include <unordered_set>

#include "yxsmc.h"

namespace {

std::unordered_set<void*>& blocks() {
    static std::unordered_set<void*> s_blocks;
    return s_blocks;
}

}  // namespace

extern "C" {

void* yxsmc_malloc(unsigned size) {
    void* p = malloc(size ? size : 1);
    if (p) blocks().insert(p);
    return p;
}

void yxsmc_free(void* p) {
    if (!p) return;
    if (blocks().erase(p) == 0) return;  // released already, or never ours
    free(p);
}

void yxsmc_free_all(void) {
    for (void* p : blocks()) free(p);
    blocks().clear();
}

size_t yxsmc_blocks_held(void) {
    return blocks().size();
}

}  // extern "C"
