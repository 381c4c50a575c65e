// The misuse table: each case is one bad call; after it the fixture checks
// that the kernel holds no resource for the thread, that no open record
// stayed behind and that the card's files are as they were.
#include "api_misuse.h"

#include <stddef.h>
#include <string.h>

#include "yxos.h"
#include "yxos/yxos_internal.h"
#include "yxstdio.h"
#include "yxstdio/mediafat/mediafat_internal.h"

namespace {

// Handles the cases work on: one read-only, one writable.
struct Ctx {
    // Opened anew on kReadOnly for each case and closed again before the leftovers are checked.
    F_HANDLE hr;
    // Opened on kWritable in the same way, so a case that spoils a handle cannot affect the next
    // one.
    F_HANDLE hw;
};

// Doubles as the existing target: the cases try to open it, create over it, move it and rename it,
// and leftovers() then expects its size unchanged.
const char kFile[] = "yx:\\a.txt";     // 100 bytes
const char kReadOnly[] = "yx:\\r.txt"; // 100 bytes, opened OPEN_R
const char kWritable[] = "yx:\\w.txt"; // 100 bytes, opened OPEN_W
const char kNew[] = "yx:\\new.txt";    // must never come into being
// Small enough for one cluster, which leftovers() relies on when it measures the read-only file's
// chain.
const udword kFileBytes = 100;

// One row of the table. A call without a result of its own returns 0 and wants 0, so such a row
// tests that the call comes back and what it leaves behind.
struct Case {
    const char* name;
    // A plain function pointer: the lambdas capture nothing and so convert to it, which keeps the
    // table free of the C++ library. What a case needs from the fixture has to come in through the
    // Ctx.
    long (*call)(Ctx& c);
    long want;
};

// Every call gets its own line so that a failure names the argument.
const Case kCases[] = {
    // Resource ids outside the tables are ignored; so is an unlock by a
    // thread that holds nothing.
    {"lock id 4", [](Ctx&) -> long { _yx_os_res_lock(YXOS_MAX_RESOURCES); return 0; }, 0},
    {"lock id -1", [](Ctx&) -> long { _yx_os_res_lock(-1); return 0; }, 0},
    {"lock id 1000000", [](Ctx&) -> long { _yx_os_res_lock(1000000); return 0; }, 0},
    {"unlock id 4", [](Ctx&) -> long { _yx_os_res_unlock(YXOS_MAX_RESOURCES); return 0; }, 0},
    {"unlock id -1", [](Ctx&) -> long { _yx_os_res_unlock(-1); return 0; }, 0},
    {"unlock id 1000000", [](Ctx&) -> long { _yx_os_res_unlock(1000000); return 0; }, 0},
    {"unlock of a free lock", [](Ctx&) -> long { _yx_os_res_unlock(YXOS_RESID_GDI); return 0; }, 0},

    // NULL where a result is written.
    {"YxFileOpen OPEN_R, NULL handle", [](Ctx&) -> long { return YxFileOpen(kFile, OPEN_R, NULL); },
     ERR_INVALID_PARAM},
    {"YxFileOpen OPEN_W, NULL handle", [](Ctx&) -> long { return YxFileOpen(kFile, OPEN_W, NULL); },
     ERR_INVALID_PARAM},
    {"YxFileCreate new, NULL handle", [](Ctx&) -> long { return YxFileCreate(kNew, ALWAYS_CREATE, NULL); },
     ERR_INVALID_PARAM},
    {"YxFileCreate over a file, NULL handle",
     [](Ctx&) -> long { return YxFileCreate(kFile, ALWAYS_CREATE, NULL); }, ERR_INVALID_PARAM},
    {"YxFileGetSize NULL size", [](Ctx&) -> long { return YxFileGetSize(kFile, NULL); }, ERR_INVALID_PARAM},
    {"YxFileAttr NULL attributes", [](Ctx&) -> long { return YxFileAttr(kFile, NULL); }, ERR_INVALID_PARAM},
    {"YxDirEnumNum NULL count", [](Ctx&) -> long { return YxDirEnumNum("yx:\\", NULL); }, ERR_INVALID_PARAM},
    {"YxDirEnumList NULL list",
     [](Ctx&) -> long {
         // The count pointer is good here, so that the NULL list is the one bad argument.
         udword n = 0;
         return YxDirEnumList("yx:\\", 0, 4, NULL, &n);
     },
     ERR_INVALID_PARAM},
    {"YxVolumeInfo NULL total",
     [](Ctx&) -> long {
         // Both start at 1 so that zeroing by the call can be seen; starting at 0 would let an
         // untouched output pass. If either is not 0 afterwards, the row yields -1 in place of the
         // error code.
         udword u = 1, f = 1;
         ERR_CODE e = YxVolumeInfo("yx:", NULL, &u, &f);
         return u == 0 && f == 0 ? e : -1;  // the outputs there read 0
     },
     ERR_INVALID_PARAM},
    {"YxVolumeInfo NULL used",
     [](Ctx&) -> long {
         udword t = 1, f = 1;
         ERR_CODE e = YxVolumeInfo("yx:", &t, NULL, &f);
         return t == 0 && f == 0 ? e : -1;
     },
     ERR_INVALID_PARAM},
    {"YxVolumeInfo NULL free",
     [](Ctx&) -> long {
         udword t = 1, u = 1;
         ERR_CODE e = YxVolumeInfo("yx:", &t, &u, NULL);
         return t == 0 && u == 0 ? e : -1;
     },
     ERR_INVALID_PARAM},
    {"YxRelativePathGet NULL", [](Ctx&) -> long { YxRelativePathGet(NULL); return 0; }, 0},
    {"YxFileRead NULL buffer",
     [](Ctx& c) -> long {
         // The count starts at 7 for the same reason: a refused read has to set it to 0, or the
         // row gives -1.
         udword n = 7;
         ERR_CODE e = YxFileRead(c.hr, NULL, 10, &n);
         return n == 0 ? e : -1;
     },
     ERR_INVALID_PARAM},
    {"YxFileWrite NULL buffer", [](Ctx& c) -> long { return YxFileWrite(c.hw, NULL, 10); }, ERR_INVALID_PARAM},

    // NULL where a name is read.
    {"YxFileOpen NULL name",
     [](Ctx&) -> long {
         // The handle has a real address, so the refusal can come from the name alone. The other
         // rows with a NULL name pass good outputs too.
         F_HANDLE h;
         return YxFileOpen(NULL, OPEN_R, &h);
     },
     ERR_INVALID_PARAM},
    {"YxFileCreate NULL name",
     [](Ctx&) -> long {
         F_HANDLE h;
         return YxFileCreate(NULL, ALWAYS_CREATE, &h);
     },
     ERR_INVALID_PARAM},
    {"YxFileGetSize NULL name",
     [](Ctx&) -> long {
         udword n;
         return YxFileGetSize(NULL, &n);
     },
     ERR_INVALID_PARAM},
    {"YxFileAttr NULL name",
     [](Ctx&) -> long {
         YXFILEATTR a;
         return YxFileAttr(NULL, &a);
     },
     ERR_INVALID_PARAM},
    {"YxDirEnumNum NULL name",
     [](Ctx&) -> long {
         udword n;
         return YxDirEnumNum(NULL, &n);
     },
     ERR_INVALID_PARAM},
    {"YxDirEnumList NULL name",
     [](Ctx&) -> long {
         YXDIRENTRY list[2];
         udword n;
         return YxDirEnumList(NULL, 0, 2, list, &n);
     },
     ERR_INVALID_PARAM},
    {"YxVolumeInfo NULL name",
     [](Ctx&) -> long {
         udword t, u, f;
         return YxVolumeInfo(NULL, &t, &u, &f);
     },
     ERR_INVALID_PARAM},
    {"YxFileRemove NULL name", [](Ctx&) -> long { return YxFileRemove(NULL); }, ERR_INVALID_PARAM},
    {"YxDirCreate NULL name", [](Ctx&) -> long { return YxDirCreate(NULL, 0); }, ERR_INVALID_PARAM},
    {"YxDirRemove NULL name", [](Ctx&) -> long { return YxDirRemove(NULL, ALWAYS_DELETE); }, ERR_INVALID_PARAM},
    {"YxFileMove NULL source", [](Ctx&) -> long { return YxFileMove(NULL, "yx:\\b.txt"); }, ERR_INVALID_PARAM},
    {"YxFileMove NULL target", [](Ctx&) -> long { return YxFileMove(kFile, NULL); }, ERR_INVALID_PARAM},
    {"YxFileRename NULL source", [](Ctx&) -> long { return YxFileRename(NULL, "yx:\\b.txt"); }, ERR_INVALID_PARAM},
    {"YxFileRename NULL target", [](Ctx&) -> long { return YxFileRename(kFile, NULL); }, ERR_INVALID_PARAM},
    {"YxFormat NULL volume",
     [](Ctx&) -> long {
         udword bad;
         return YxFormat(NULL, FORMAT_NORMAL, &bad);
     },
     ERR_INVALID_PARAM},
    {"YxNoFATUpdate NULL volume", [](Ctx&) -> long { return YxNoFATUpdate(NULL); }, ERR_INVALID_PARAM},
    {"YxFATUpdate NULL volume", [](Ctx&) -> long { return YxFATUpdate(NULL); }, ERR_INVALID_PARAM},
    {"YxRelativePathSet NULL", [](Ctx&) -> long { return YxRelativePathSet(NULL); }, ERR_NOT_FOUND},

    // Names FAT forbids in a short name: nothing is created.
    {"YxFileCreate a*b.txt",
     [](Ctx&) -> long {
         F_HANDLE h;
         return YxFileCreate("yx:\\a*b.txt", ALWAYS_CREATE, &h);
     },
     ERR_INVALID_PARAM},
    {"YxFileCreate a|b",
     [](Ctx&) -> long {
         F_HANDLE h;
         return YxFileCreate("yx:\\a|b", ALWAYS_CREATE, &h);
     },
     ERR_INVALID_PARAM},
    {"YxFileCreate with a control byte",
     [](Ctx&) -> long {
         F_HANDLE h;
         // The literal is split because a hex escape takes every hex digit that follows: "\x01b"
         // would be the single character 0x1B, not a control byte followed by the letter b.
         return YxFileCreate("yx:\\a\x01" "b.txt", ALWAYS_CREATE, &h);
     },
     ERR_INVALID_PARAM},
    {"YxDirCreate a<b", [](Ctx&) -> long { return YxDirCreate("yx:\\a<b", 0); }, ERR_INVALID_PARAM},
    {"YxFileRename to a?b.txt", [](Ctx&) -> long { return YxFileRename(kFile, "yx:\\a?b.txt"); }, ERR_INVALID_PARAM},

    // Handles that cannot do what is asked.
    {"YxFileExtend on a read-only handle", [](Ctx& c) -> long { return YxFileExtend(c.hr, 20000); },
     ERR_NOT_PERMITTED},
    {"YxFileWrite on a read-only handle",
     [](Ctx& c) -> long {
         // Buffer and length are valid, so the handle's mode is what the call must object to.
         const char b[4] = {1, 2, 3, 4};
         return YxFileWrite(c.hr, b, sizeof b);
     },
     ERR_NOT_PERMITTED},
    {"YxFileSeek with an unknown mode", [](Ctx& c) -> long { return YxFileSeek(c.hr, 7, 0, NULL); },
     ERR_INVALID_PARAM},
    {"YxFileClose of a handle never opened", [](Ctx&) -> long { return YxFileClose((F_HANDLE)0x12345678); },
     ERR_INVALID_PARAM},
};

// Creates a file of kFileBytes on the card and returns the first error met, or SM_OK. The handle
// is closed even after a failed write, so that no open record outlives the setup; an error from
// the close counts when the write itself went well.
ERR_CODE put(const char* name) {
    unsigned char bytes[kFileBytes];
    // Gives 1, 4, 7 and so on, wrapping at 256: the last byte, i = 99, is 298 - 256 = 42.
    for (udword i = 0; i < kFileBytes; ++i) bytes[i] = (unsigned char)(i * 3 + 1);
    F_HANDLE h;
    ERR_CODE err = YxFileCreate(name, ALWAYS_CREATE, &h);
    if (err != SM_OK) return err;
    err = YxFileWrite(h, bytes, kFileBytes);
    ERR_CODE closed = YxFileClose(h);
    return err != SM_OK ? err : closed;
}

// Gives 0 when the attributes cannot be read. FAT numbers its data clusters from 2, so 0 cannot be
// mistaken for a real one.
udword first_cluster(const char* name) {
    YXFILEATTR a;
    return YxFileAttr(name, &a) == SM_OK ? a.cluster : 0;
}

// Follows the FAT links from c and counts the clusters: a chain 5, 6, LAST_CLUSTER gives 2, and a
// start of 0 gives 0. The limit of 1000 ends the walk if damage has bent the chain into a loop.
udword chain_length(udword c) {
    udword n = 0;
    while (c >= 2 && c != (udword)LAST_CLUSTER && n < 1000) {
        ++n;
        c = sm_GetFAT(0, c);
    }
    return n;
}

// Open records are looked up by first cluster. A file that cannot be found counts as not open
// here; its loss shows up in the later checks of leftovers().
bool opened(const char* name) {
    udword c = first_cluster(name);
    return c != 0 && sm_IsFileOpened(0, c);
}

// What a case left behind, once the fixture's handles are closed.
const char* leftovers(int flags_before) {
    // The locks and the thread's flags are looked at first, before the checks below make file
    // calls of their own. The first difference found is returned, as a string literal that stays
    // valid after the return.
    for (int r = 0; r < YXOS_MAX_RESOURCES; ++r)
        if (_yx_t_lock_thread[r] != NULL) return "a resource lock is held";
    // Without a current thread there are no flags to compare; the caller passes 0 in that case.
    if (_yx_cur_thread && _yx_cur_thread->t_flag != flags_before) return "the thread's lock bits changed";
    // Holds only if the caller has closed both fixture handles, since these are the files they
    // were opened on.
    if (opened(kFile) || opened(kReadOnly) || opened(kWritable)) return "an open record stayed";
    YXFILEATTR a;
    if (YxFileAttr(kNew, &a) == SM_OK) return "a file was created";
    udword entries = 0;
    // The three fixture files are all the root may hold, so a stray file under any name makes 4
    // and a lost one makes 2.
    if (YxDirEnumNum("yx:\\", &entries) != SM_OK || entries != 3) return "the root's entries changed";
    udword size = 0;
    if (YxFileGetSize(kFile, &size) != SM_OK || size != kFileBytes) return "a file was changed or lost";
    // 100 bytes need one cluster. A refused YxFileExtend that had already linked clusters would
    // leave the size alone but lengthen the chain; a lost file gives 0 and fails as well.
    if (chain_length(first_cluster(kReadOnly)) != 1) return "the read-only file's chain grew";
    return NULL;
}

}  // namespace

// Writes the three files once, then takes each case through the same steps: open both handles,
// note the thread's flags, make the bad call, close the handles, look for leftovers, report. A
// case whose setup fails is still reported, with a result of -1 and the reason, so the count
// returned stays that of the table.
int api_misuse_run(void (*report)(const MisuseOutcome& outcome, void* ctx), void* ctx) {
    const bool ready = put(kFile) == SM_OK && put(kReadOnly) == SM_OK && put(kWritable) == SM_OK;
    int n = 0;
    for (const Case& k : kCases) {
        Ctx c{};
        const char* left = NULL;
        long got = -1;
        if (!ready || YxFileOpen(kReadOnly, OPEN_R, &c.hr) != SM_OK || YxFileOpen(kWritable, OPEN_W, &c.hw) != SM_OK) {
            left = "the fixture could not be set up";
        } else {
            // Taken after the opens and right before the bad call, so that the comparison covers
            // the call and the closes after it.
            const int flags = _yx_cur_thread ? _yx_cur_thread->t_flag : 0;
            got = k.call(c);
            // The closes are a check too: both handles must still be good after the bad call. They
            // have to come before leftovers(), which takes an open record for a fault.
            if (YxFileClose(c.hr) != SM_OK || YxFileClose(c.hw) != SM_OK) left = "a fixture handle was lost";
            if (!left) left = leftovers(flags);
        }
        // The outcome is a temporary, so a callback that wants it later must copy it. Its strings
        // are literals and outlive the run.
        report(MisuseOutcome{k.name, got, k.want, left}, ctx);
        ++n;
    }
    return n;
}
