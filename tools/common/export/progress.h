// Progress of a long export: the front end's progress dialog, or nothing.
#pragma once

#include <cstdint>

namespace yx {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void set_range(int64_t lo, int64_t hi) = 0;
    virtual void set_pos(int64_t pos) = 0;
};

// Null-safe helpers, so engines need not test the pointer everywhere.
inline void progress_range(Progress* p, int64_t lo, int64_t hi) {
    if (p) p->set_range(lo, hi);
}
inline void progress_pos(Progress* p, int64_t pos) {
    if (p) p->set_pos(pos);
}

}  // namespace yx
