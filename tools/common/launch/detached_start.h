// Starting a helper program beside the workbench: found on PATH, started
// detached (its own session, standard streams on /dev/null), without a
// shell, and never waited for.
#pragma once

#include <string>

namespace yx {

// Full path of an executable `name` on PATH, or empty. Only absolute PATH
// entries are searched: an empty or relative entry would make the working
// directory decide which program runs. A name holding '/' is not looked up.
std::string find_on_path(const std::string& name);

// Starts the program at `path` detached. False when it could not be
// started; the program's own outcome is never read.
bool start_detached(const std::string& path);

// Looks `name` up and starts it; a missing program is no error (false
// with nothing started).
bool start_detached_from_path(const std::string& name);

}  // namespace yx
