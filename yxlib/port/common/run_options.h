// Pieces of the command line both runners (the host runner and yxarm) share.
#pragma once

// Parses a decimal count of at most `max` (no sign, nothing after it).
bool yxhost_parse_uint(const char* s, unsigned long long max, unsigned long long& out);

// What can be told before the run about a file written at its end: its
// folder exists and it is not a folder itself. Otherwise prints "PROG:
// cannot write WHAT 'PATH': why" on stderr and returns false.
bool yxhost_output_usable(const char* prog, const char* what, const char* path);
