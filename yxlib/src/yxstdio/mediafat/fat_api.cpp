/* Application file API: every Yx* file call checks for a card and for
 * YxFatInit, completes a relative path and runs its sm* call under the
 * file-I/O resource lock. The workbench build (YX_WORKBENCH) has no card
 * slot, no lock and no relative path: its calls go straight through. */
#include "mediafat_internal.h"

#ifdef YX_WORKBENCH
#include "yxsmc.h"
#else
#include "yxfw_card.h"
#include "yxos/yxos_internal.h"
#define FIO_ENTERCRITICAL() _yx_os_res_lock(YXOS_RESID_FIO)
#define FIO_EXITCRITICAL() _yx_os_res_unlock(YXOS_RESID_FIO)
#endif

// Cleared whenever a call finds no card, so once a removal has been noticed the file calls fail
// with ERR_NOT_INITIALIZED until YxFatInit runs again, even if a card is back in the slot.
static int _b_fat_inited;
// Called R below. It is either empty or ends in '\', so a name can be joined to it without a
// separator; climb relies on that last '\' too.
static char _relative_path[MAX_PATH_NAME_LEN];
// One buffer serves every path call. On the console it is built and used within a single hold of
// the file-I/O lock, so a pointer to it must not be kept after the call.
static char _final_path[MAX_PATH_NAME_LEN];

/* ---- Path completion ----------------------------------------------------- */

/* Appends src to _final_path at *len, refusing anything that would not fit
   with its terminator. */
static int append(udword* len, const char* src, udword n) {
    // The 1 is the terminator: the longest path that fits has MAX_PATH_NAME_LEN - 1 characters. A
    // refused piece leaves what was joined before it intact and terminated.
    if (*len + n + 1 > MAX_PATH_NAME_LEN) return 0;
    sm_memcpy(_final_path + *len, src, n);
    *len += n;
    _final_path[*len] = '\0';
    return 1;
}

/* Length of the prefix of R that the leading "..\" groups of name leave,
   and the offset in name after them; 0 when they climb above R's drive. */
static int climb(const char* name, udword* p_keep, udword* p_rest) {
    // With R "yx:\a\b\" and name "..\c.txt", keep starts at 8 and drive_end becomes 4. The
    // trailing '\' goes (7), then the 'b' (6), which leaves "yx:\a\" and a rest offset of 3, so
    // the final path is "yx:\a\c.txt".
    udword keep = sm_cstrlen(_relative_path);
    udword drive_end = 0; /* R keeps at least "yx:\" */
    while (drive_end < keep && _relative_path[drive_end] != '\\') drive_end++;
    // An empty R has no '\' and ends here, so a name that starts with ".." needs a relative path
    // to have been set.
    if (drive_end == keep) return 0;
    drive_end++;
    udword i = 0;
    // Only whole "..\" groups at the front are resolved; whatever follows them is joined to the
    // path unchanged.
    while (name[i] == '.' && name[i + 1] == '.' && name[i + 2] == '\\') {
        // Nothing is left to drop but the drive itself: from "yx:\a\b\" two groups reach "yx:\"
        // and a third is refused.
        if (keep <= drive_end) return 0;
        keep--; /* R's trailing '\' */
        while (keep > drive_end && _relative_path[keep - 1] != '\\') keep--;
        i += 3;
    }
    *p_keep = keep;
    *p_rest = i;
    return 1;
}

static ERR_CODE _make_final_path(const char* p_name) {
    if (p_name == NULL) return ERR_INVALID_PARAM;
    udword len = 0;
    _final_path[0] = '\0';
    udword rlen = sm_cstrlen(_relative_path);
    int ok;
    // A leading '\' does not mean the drive's root: the name still goes below R, and its '\' is
    // skipped because R ends in one. With R "yx:\a\", "\b" gives "yx:\a\b".
    if (p_name[0] == '\\') {
        ok = append(&len, _relative_path, rlen) && append(&len, p_name + 1, sm_cstrlen(p_name + 1));
    } else if (p_name[0] != '\0' && p_name[1] != '\0' && p_name[2] == ':') {
        ok = append(&len, p_name, sm_cstrlen(p_name));
    } else if (p_name[0] == '.' && p_name[1] == '.') {
        udword keep, rest;
        ok = climb(p_name, &keep, &rest) && append(&len, _relative_path, keep) &&
             append(&len, p_name + rest, sm_cstrlen(p_name + rest));
    } else {
        ok = append(&len, _relative_path, rlen) && append(&len, p_name, sm_cstrlen(p_name));
    }
    // A path that is too long and a climb above the drive both end in this one error.
    return ok ? SM_OK : ERR_INVALID_R_PATH;
}

/* ---- Call frames --------------------------------------------------------- */

#ifdef YX_WORKBENCH

template <typename Fn>
static ERR_CODE with_path(const char* p_name, Fn body) {
    ERR_CODE err = _make_final_path(p_name);
    return err == SM_OK ? body(_final_path) : err;
}

#else

static int card_present(void) {
    if (swi_smc_in()) return TRUE;
    _b_fat_inited = FALSE;
    return FALSE;
}

/* Card check, lock, path completion, initialisation check, the call. */
template <typename Fn>
static ERR_CODE with_path(const char* p_name, Fn body) {
    if (!card_present()) return ERR_CARD_NOT_DETECTED;
    FIO_ENTERCRITICAL();
    ERR_CODE err = _make_final_path(p_name);
    // The body runs while the lock is still held, as it reads _final_path, which the next path
    // call overwrites. A bad path is reported ahead of a missing initialisation.
    if (err == SM_OK) err = _b_fat_inited ? body(_final_path) : ERR_NOT_INITIALIZED;
    FIO_EXITCRITICAL();
    return err;
}

// For calls that need no path completion: the same checks and lock as with_path, but _final_path
// stays untouched.
template <typename Fn>
static ERR_CODE guarded(Fn body) {
    if (!card_present()) return ERR_CARD_NOT_DETECTED;
    FIO_ENTERCRITICAL();
    ERR_CODE err = _b_fat_inited ? body() : ERR_NOT_INITIALIZED;
    FIO_EXITCRITICAL();
    return err;
}

#endif

/* ---- Start-up ------------------------------------------------------------ */

#ifdef YX_WORKBENCH

ERR_CODE YxFatInit(void) {
    _relative_path[0] = '\0';
    yxsmc_reset();
    /* Every block of the stack goes back at once: the file system forgets
       its pointers first so nothing walks freed records. */
    sm_FATForgetMemory();
    yxsmc_free_all();
    ERR_CODE err = smInit();
    _b_fat_inited = TRUE;
    return err;
}

#else

static SM_PORT_FN _smc_func_ptr[SM_PORT_HOOK_COUNT];

ERR_CODE YxFatInit(void) {
    // Cleared before the card check, so an attempt without a card also leaves the file calls
    // refused.
    _b_fat_inited = FALSE;
    if (!swi_smc_in()) return ERR_CARD_NOT_DETECTED;
    FIO_ENTERCRITICAL();
    swi_io_oper_set(_smc_func_ptr);
    // Must come before the write-protect calls and smInit: SM_WP_EN and SM_WP_DIS are themselves
    // hooks that this copy fills in.
    sm_PortHooksSet(_smc_func_ptr);
    SM_WP_EN();
    SM_WP_DIS();
    // Each initialisation forgets R, so YxRelativePathSet has to be called after YxFatInit, not
    // before.
    _relative_path[0] = '\0';
    ERR_CODE err = smInit();
    FIO_EXITCRITICAL();
    _b_fat_inited = TRUE;
    return err;
}

#endif

/* ---- Files --------------------------------------------------------------- */

ERR_CODE YxFileCreate(const char* p_file_name, udword fcreate_mode, F_HANDLE* p_handle) {
    // Capturing by reference holds here and in the calls below because the body runs before
    // with_path returns and is not stored.
    return with_path(p_file_name, [&](const char* path) { return smCreateFile(path, fcreate_mode, p_handle); });
}

ERR_CODE YxFileOpen(const char* p_file_name, udword fopen_mode, F_HANDLE* p_handle) {
    return with_path(p_file_name, [&](const char* path) { return smOpenFile(path, fopen_mode, p_handle); });
}

ERR_CODE YxFileRemove(const char* p_file_name) {
    return with_path(p_file_name, [&](const char* path) { return smRemoveFile(path); });
}

ERR_CODE YxFileGetSize(const char* p_file_name, udword* p_size) {
    return with_path(p_file_name, [&](const char* path) { return smGetSizeFile(path, p_size); });
}

ERR_CODE YxDirCreate(const char* p_dir_name, udword dcreate_mode) {
    return with_path(p_dir_name, [&](const char* path) { return smCreateDir(path, dcreate_mode); });
}

ERR_CODE YxDirRemove(const char* p_dir_name, udword ddel_mode) {
    return with_path(p_dir_name, [&](const char* path) { return smRemoveDir(path, ddel_mode); });
}

ERR_CODE YxDirEnumNum(const char* p_dir_name, udword* p_num) {
    return with_path(p_dir_name, [&](const char* path) { return smGetListNumDir(path, p_num); });
}

ERR_CODE YxDirEnumList(const char* p_dir_name, udword entry_start, udword entry_count, YXDIRENTRY* p_list,
                       udword* p_read_count) {
    return with_path(p_dir_name, [&](const char* path) {
        return smReadDir(path, entry_start, entry_count, p_list, p_read_count);
    });
}

ERR_CODE YxFileAttr(const char* p_name, YXFILEATTR* p_attr) {
    return with_path(p_name, [&](const char* path) { return smReadStat(path, p_attr); });
}

#ifdef YX_WORKBENCH

ERR_CODE YxFileRead(F_HANDLE h_file, void* p_buf, udword buf_size, udword* p_read_count) {
    return smReadFile(h_file, p_buf, buf_size, p_read_count);
}

ERR_CODE YxFileWrite(F_HANDLE h_file, const void* p_buf, udword count) { return smWriteFile(h_file, p_buf, count); }

ERR_CODE YxFileClose(F_HANDLE h_file) { return smCloseFile(h_file); }

ERR_CODE YxFormat(const char* p_vol_name, udword format_id, udword* p_bad_block) {
    _relative_path[0] = '\0';
    return smFormatVol(p_vol_name, "", format_id, p_bad_block);
}

#else

ERR_CODE YxFileRead(F_HANDLE h_file, void* p_buf, udword buf_size, udword* p_read_count) {
    // When the card or initialisation check fails, smReadFile is not reached and *p_read_count
    // keeps its old value.
    return guarded([&] { return smReadFile(h_file, p_buf, buf_size, p_read_count); });
}

ERR_CODE YxFileWrite(F_HANDLE h_file, const void* p_buf, udword count) {
    return guarded([&] { return smWriteFile(h_file, p_buf, count); });
}

ERR_CODE YxFileSeek(F_HANDLE h_file, udword seek_mode, dword offset, udword* p_old_offset) {
    return guarded([&] { return smSeekFile(h_file, seek_mode, offset, p_old_offset); });
}

ERR_CODE YxFileClose(F_HANDLE h_file) {
    return guarded([&] { return smCloseFile(h_file); });
}

ERR_CODE YxFileExtend(F_HANDLE h_file, udword size) {
    return guarded([&] { return smFileExtend(h_file, size); });
}

ERR_CODE YxFileMove(const char* old_path, const char* new_path) {
    // Both names are passed on as given, here and in YxFileRename: R is not applied to them.
    return guarded([&] { return smMoveFile(old_path, new_path); });
}

ERR_CODE YxFileRename(const char* old_path, const char* new_path) {
    return guarded([&] { return smRenameFile(old_path, new_path); });
}

/* ---- Volume -------------------------------------------------------------- */

ERR_CODE YxVolumeInfo(const char* p_vol_name, udword* total_size, udword* used_size, udword* free_size) {
    /* A missing output fails the call before the card is looked at; the
       outputs that are there read 0, as after any failure. */
    sVOL_INFO info;
    ERR_CODE err = ERR_INVALID_PARAM;
    if (total_size != NULL && used_size != NULL && free_size != NULL)
        err = guarded([&] { return smGetVolInfo(p_vol_name, &info); });
    // info is filled in only by a successful smGetVolInfo, so it is read only on SM_OK.
    if (total_size != NULL) *total_size = err == SM_OK ? info.total_size : 0;
    if (used_size != NULL) *used_size = err == SM_OK ? info.used_size : 0;
    if (free_size != NULL) *free_size = err == SM_OK ? info.free_size : 0;
    return err;
}

ERR_CODE YxFormat(const char* p_vol_name, udword format_id, udword* p_bad_block) {
    return guarded([&] {
        // Done inside the body, so a call refused for want of a card or of initialisation keeps R,
        // while a format that was started drops it whatever its result.
        _relative_path[0] = '\0';
        return smFormatVol(p_vol_name, "", format_id, p_bad_block);
    });
}

ERR_CODE YxNoFATUpdate(const char* p_vol_name) {
    return guarded([&] { return smNoFATUpdate(p_vol_name); });
}

ERR_CODE YxFATUpdate(const char* p_vol_name) {
    return guarded([&] { return smFATUpdate(p_vol_name); });
}

/* ---- Relative path and state --------------------------------------------- */

ERR_CODE YxRelativePathSet(const char* p_path) {
    if (p_path == NULL) return ERR_NOT_FOUND;
    udword len = sm_cstrlen(p_path);
    // The length test comes first so that p_path[2] exists. A bare "yx:" passes and is stored as
    // "yx:\".
    if (len < 3 || p_path[2] != ':') return ERR_NOT_FOUND;
    // With the '\' that may be added below, R takes at most 245 characters and a terminator, so
    // _relative_path needs at least 246 bytes.
    if (len > 244) return ERR_OUT_OF_MEMORY;
    FIO_ENTERCRITICAL();
    sm_cstrcpy(_relative_path, p_path);
    if (_relative_path[len - 1] != '\\') {
        _relative_path[len] = '\\';
        _relative_path[len + 1] = '\0';
    }
    FIO_EXITCRITICAL();
    return SM_OK;
}

void YxRelativePathGet(char* p_path) {
    if (p_path == NULL) return;
    FIO_ENTERCRITICAL();
    // The copy has no length limit: the caller's buffer must take the longest R, 245 characters
    // and the terminator. With no path set it receives an empty string.
    sm_cstrcpy(p_path, _relative_path);
    FIO_EXITCRITICAL();
}

// Reports the flag without asking the card slot, so after a removal it still gives SM_OK until
// some other file call notices that the card is gone.
ERR_CODE YxFatInitialized(void) { return _b_fat_inited ? SM_OK : ERR_NOT_INITIALIZED; }

// Asks the slot directly and leaves _b_fat_inited as it is, so polling this does not end the
// initialised state.
ERR_CODE YxSMCDetected(void) { return swi_smc_in() ? SM_OK : ERR_CARD_NOT_DETECTED; }

#endif
