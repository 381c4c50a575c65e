// Misuse of the public API as an application might commit it: resource ids
// outside the kernel's tables, NULL where a call writes or reads, a
// read-only handle asked to grow. The same table runs on the host port and
// on the ARM build; it needs neither GoogleTest nor the C++ library.
#pragma once

// What one case did: the result it gave (the call's ERR_CODE, or 0 for a
// call without one), the result it must give, and what it left behind
// (NULL when nothing: no resource held, no open record, no change to the
// card's files).
struct MisuseOutcome {
    const char* name;
    long got;
    long want;
    const char* left_behind;
};

// Runs every case in order on a formatted card that is in the slot and
// initialised (YxFatInit), from a thread of the running kernel so that the
// resource locks are live; calls `report` once per case. Returns the
// number of cases. The card's root gets the files the cases work on.
int api_misuse_run(void (*report)(const MisuseOutcome& outcome, void* ctx), void* ctx);
