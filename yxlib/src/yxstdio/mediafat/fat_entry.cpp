/* Card file system, directory entries: walking a directory in 512-byte
 * pieces, searching it, adding and deleting entries, and resolving paths.
 * Every walk along a chain is bounded by the size of the FAT, so a chain
 * that loops on a damaged card ends with ERR_INCORRECT_FAT. */
#include "mediafat_internal.h"

/* ---- Directory cursor ---------------------------------------------------- */

typedef struct {
    udword drv;
    udword cluster; /* 0: the root */
    udword offset;  /* byte offset of the current piece in the cluster */
    udword steps;   /* clusters walked, bounded by the table size */
} dir_cursor;

// The handle is taken as it comes: a walk must pass cursor_check before its first read, as
// find_scan and empty_directory do.
static void cursor_start(dir_cursor* c, udword drv, F_HANDLE h_dir) {
    c->drv = drv;
    c->cluster = (udword)h_dir;
    c->offset = 0;
    c->steps = 0;
}

// The root is one fixed span with no chain, so it has its own size. Every walk compares its offset
// with this value to know when to leave a cluster.
static udword span_bytes(udword drv, udword cluster) {
    return cluster == 0 ? sm_RootBytes(drv) : sm_ClusterBytes(drv);
}

/* Next cluster of a directory chain; ERR_NOT_FOUND at its end. */
static ERR_CODE chain_next(udword drv, udword cluster, udword* p_next) {
    udword next = sm_GetFAT(drv, cluster);
    // The end mark is a normal end, so it is tested before the checks that report damage. p_next
    // is written on SM_OK alone.
    if (next == LAST_CLUSTER) return ERR_NOT_FOUND;
    if (next == UNUSED_CLUSTER || next == DEFECTIVE_CLUSTER || !sm_IsDataCluster(drv, next)) return ERR_INCORRECT_FAT;
    *p_next = next;
    return SM_OK;
}

/* Moves to the next piece: SM_OK, ERR_NOT_FOUND at the end of the
   directory, ERR_INCORRECT_FAT on a broken or looping chain. */
static ERR_CODE cursor_next_piece(dir_cursor* c) {
    // With 16384-byte clusters the offset runs 0, 512, up to 15872; the next step gives 16384,
    // which is no longer below the span, so the chain is followed and the offset starts again at
    // 0. After an error the offset is already past the span, so the cursor must not be read again.
    c->offset += FAT_SECTOR;
    if (c->offset < span_bytes(c->drv, c->cluster)) return SM_OK;
    if (c->cluster == 0) return ERR_NOT_FOUND;
    // A sound chain cannot visit more clusters than the table has entries, so reaching that count
    // proves a loop.
    if (++c->steps >= s_fatTableIndexCount[c->drv]) return ERR_INCORRECT_FAT;
    udword next;
    ERR_CODE err = chain_next(c->drv, c->cluster, &next);
    if (err != SM_OK) return err;
    c->cluster = next;
    c->offset = 0;
    return SM_OK;
}

static ERR_CODE cursor_check(const dir_cursor* c) {
    if (c->cluster != 0 && !sm_IsDataCluster(c->drv, c->cluster)) return ERR_INCORRECT_FAT;
    return SM_OK;
}

static ERR_CODE cursor_read(const dir_cursor* c, ubyte* buf) {
    return smcReadCluster(c->drv, c->cluster, c->offset, buf, FAT_SECTOR);
}

// Cluster 0 addresses the root here as in the cursor. The offset counts from the start of the
// cluster, not from the 512-byte piece.
ERR_CODE sm_WriteEntry(udword drv_no, udword cluster, udword offset, const ubyte* p_entry) {
    return smcWriteCluster(drv_no, cluster, offset, p_entry, DIR_ENTRY_SIZE);
}

static int is_long_name(const ubyte* e) { return (e[11] & 0x0F) == ATTRIB_LONG_NAME; }
static int is_deleted(const ubyte* e) { return e[0] == ENTRY_DELETED; }

/* The 11 name bytes as stored, with the 0x05 escape undone. */
void sm_EntryName(const ubyte* e, ubyte* name) {
    // A name that really begins with the deleted mark is stored with 0x05 there, or it would read
    // as a deleted entry. The result is 11 bytes with no terminator.
    sm_memcpy(name, e, 11);
    if (name[0] == 0x05) name[0] = ENTRY_DELETED;
}

/* ---- Search -------------------------------------------------------------- */

typedef struct {
    int mode;
    ubyte fat_name[12];
    udword number; /* cluster, index or run length */
    // This count runs on across pieces and clusters, unlike run, which find_scan resets at each
    // piece.
    udword seen;   /* entries counted so far (index modes) */
    udword run;    /* deleted entries in a row (FIND_DELETED) */
} find_state;

// The index and run modes count inside this call, so it must be called once per entry and in
// directory order.
static int entry_matches(find_state* f, const ubyte* e) {
    ubyte name[11];
    switch (f->mode) {
    case FIND_FILE_NAME:
    case FIND_FILE_FAT_NAME:
        if (is_deleted(e) || is_long_name(e)) return 0;
        sm_EntryName(e, name);
        return sm_memcmp(name, f->fat_name, 11) == 0;
    case FIND_CLUSTER:
        // Number 0 matches the first live entry that has no cluster, such as an empty file.
        return !is_deleted(e) && !is_long_name(e) && sm_EntryCluster(e) == f->number;
    case FIND_FILE_INDEX:
        if (is_deleted(e) || is_long_name(e)) return 0;
        // The index starts at 0: for number 2 the first two live entries raise seen to 2 and the
        // third one matches.
        return f->seen++ == f->number;
    case FIND_SUBDIR_INDEX:
        // The "." and ".." entries carry the directory attribute too. Counting them would send a
        // descent back into the same directory or up to its parent.
        if (is_deleted(e) || is_long_name(e) || !(e[11] & ATTRIB_DIR) || e[0] == '.') return 0;
        return f->seen++ == f->number;
    case FIND_UNUSED:
        return e[0] == 0x00;
    case FIND_DELETED:
        if (!is_deleted(e)) {
            f->run = 0;
            return 0;
        }
        // The match falls on the last entry of the run: for number 3 and deleted entries 4, 5 and
        // 6, entry 6 is reported. run_start walks back from such a slot to the start of the run.
        return ++f->run >= f->number;
    default:
        return 0;
    }
}

/* Position of the entry before or after (cluster, offset) in h_dir. */
static ERR_CODE neighbour(udword drv, F_HANDLE h_dir, udword cluster, udword offset, int forward, udword* p_cluster,
                          udword* p_offset) {
    if (offset % DIR_ENTRY_SIZE != 0) return ERR_INTERNAL;
    if (forward) {
        if (offset + DIR_ENTRY_SIZE < span_bytes(drv, cluster)) {
            *p_cluster = cluster;
            *p_offset = offset + DIR_ENTRY_SIZE;
            return SM_OK;
        }
        if (cluster == 0) return ERR_NOT_FOUND;
        ERR_CODE err = chain_next(drv, cluster, p_cluster);
        *p_offset = 0;
        return err;
    }
    if (offset >= DIR_ENTRY_SIZE) {
        *p_cluster = cluster;
        *p_offset = offset - DIR_ENTRY_SIZE;
        return SM_OK;
    }
    if (cluster == 0 || (udword)h_dir == cluster) return ERR_NOT_FOUND;
    udword c = (udword)h_dir;
    for (udword steps = 0; steps < s_fatTableIndexCount[drv]; steps++) {
        udword next;
        ERR_CODE err = chain_next(drv, c, &next);
        if (err != SM_OK) return err;
        if (next == cluster) {
            *p_cluster = c;
            *p_offset = sm_ClusterBytes(drv) - DIR_ENTRY_SIZE;
            return SM_OK;
        }
        c = next;
    }
    return ERR_INCORRECT_FAT;
}

/* Where the last name lookups in a few directories found their entry. A
   lookup by name starts there and wraps around to the directory's start,
   so looking up the entries of a directory in the order they stand (a
   program reading a folder's files one after another) costs one step each
   instead of a walk from the start. A name stands once in a directory
   (no call here writes a taken name), so the entry found is the one a
   walk from the start finds. Any change of the card or the FAT drops the
   places. */
#define LOOKUP_PLACES 4

typedef struct {
    udword changes;
    udword drv;
    F_HANDLE dir;
    dir_cursor at; /* the piece of the entry */
    udword entry;  /* its byte offset in the piece */
    udword used;   /* when it was last used, for replacing the oldest */
} lookup_place;

static lookup_place s_places[LOOKUP_PLACES];
static udword s_placeClock;

static lookup_place* find_place(udword drv, F_HANDLE h_dir) {
    for (udword k = 0; k < LOOKUP_PLACES; k++) {
        lookup_place* p = &s_places[k];
        if (p->used != 0 && p->changes == sm_ChangeCount() && p->drv == drv && p->dir == h_dir) return p;
    }
    return NULL;
}

static void keep_place(udword drv, F_HANDLE h_dir, const dir_cursor* c, udword entry) {
    lookup_place* p = find_place(drv, h_dir);
    for (udword k = 0; p == NULL && k < LOOKUP_PLACES; k++) {
        lookup_place* q = &s_places[k];
        if (q->used == 0 || q->changes != sm_ChangeCount()) p = q;
    }
    if (p == NULL) {
        p = &s_places[0];
        for (udword k = 1; k < LOOKUP_PLACES; k++)
            if (s_places[k].used < p->used) p = &s_places[k];
    }
    p->changes = sm_ChangeCount();
    p->drv = drv;
    p->dir = h_dir;
    p->at = *c;
    p->entry = entry;
    p->used = ++s_placeClock;
}

static int is_name_lookup(const find_state* f) { return f->mode == FIND_FILE_NAME || f->mode == FIND_FILE_FAT_NAME; }

/* Scans from entry `first` of the cursor's piece on. With `stop` set, the
   scan ends (ERR_NOT_FOUND) on reaching that entry. */
static ERR_CODE scan_from(find_state* f, F_HANDLE h_dir, dir_cursor* c, udword first, const lookup_place* stop,
                          ubyte* p_info, udword* p_cluster, udword* p_offset, ubyte* buf) {
    ERR_CODE err = cursor_check(c);
    if (err != SM_OK) return err;
    for (;;) {
        err = cursor_read(c, buf);
        if (err != SM_OK) return err;
        f->run = 0; /* a run of deleted entries stays inside one piece */
        for (udword i = first; i < FAT_SECTOR; i += DIR_ENTRY_SIZE) {
            if (stop != NULL && stop->at.cluster == c->cluster && stop->at.offset == c->offset && stop->entry == i)
                return ERR_NOT_FOUND;
            const ubyte* e = buf + i;
            if (e[0] == 0x00 && f->mode != FIND_UNUSED) return ERR_NOT_FOUND;
            if (!entry_matches(f, e)) continue;
            if (p_info != NULL) sm_memcpy(p_info, e, DIR_ENTRY_SIZE);
            if (p_cluster != NULL) *p_cluster = c->cluster;
            if (p_offset != NULL) *p_offset = c->offset + i;
            if (is_name_lookup(f)) keep_place(c->drv, h_dir, c, i);
            return SM_OK;
        }
        first = 0;
        err = cursor_next_piece(c);
        if (err != SM_OK) return err;
    }
}

static ERR_CODE find_scan(find_state* f, udword drv, F_HANDLE h_parent, ubyte* p_info, udword* p_cluster,
                          udword* p_offset, ubyte* buf) {
    lookup_place* place = is_name_lookup(f) ? find_place(drv, h_parent) : NULL;
    dir_cursor c;
    ERR_CODE err;
    if (place != NULL) {
        /* From the kept place to the end, then from the start up to it. */
        lookup_place stop = *place;
        c = stop.at;
        err = scan_from(f, h_parent, &c, stop.entry, NULL, p_info, p_cluster, p_offset, buf);
        if (err == SM_OK || (err != ERR_NOT_FOUND && err != ERR_INCORRECT_FAT)) return err;
        /* A chain broken behind the place still lets the entries before it
           be found, as a walk from the start finds them. */
        ERR_CODE tail_err = err;
        cursor_start(&c, drv, h_parent);
        err = scan_from(f, h_parent, &c, 0, &stop, p_info, p_cluster, p_offset, buf);
        return err == ERR_NOT_FOUND ? tail_err : err;
    }
    cursor_start(&c, drv, h_parent);
    return scan_from(f, h_parent, &c, 0, NULL, p_info, p_cluster, p_offset, buf);
}

// The mode decides what var_par holds: a pointer to a name string, a pointer to 11 name bytes, a
// number, or a packed position. FIND_PREVIOUS and FIND_NEXT return a neighbouring position without
// any matching, so the entry there may be deleted or unused.
ERR_CODE sm_FindEntryInDirectory(udword drv_no, int find_mode, F_HANDLE h_parent, uintptr_t var_par, ubyte* p_info,
                                 udword* p_cluster, udword* p_offset) {
    find_state f;
    sm_memset(&f, 0, sizeof(f));
    f.mode = find_mode;
    switch (find_mode) {
    case FIND_FILE_NAME:
        if ((const char*)var_par == NULL) return ERR_INVALID_PARAM;
        sm_ConvertToFATName((const char*)var_par, f.fat_name);
        break;
    case FIND_FILE_FAT_NAME:
        // These bytes are compared with names whose 0x05 escape is undone, so they must be in that
        // form as well, as sm_EntryName gives them.
        sm_memcpy(f.fat_name, (const ubyte*)var_par, 11);
        break;
    case FIND_CLUSTER:
    case FIND_FILE_INDEX:
    case FIND_SUBDIR_INDEX:
    case FIND_DELETED:
        f.number = (udword)var_par;
        if (find_mode == FIND_DELETED && f.number == 0) return ERR_INVALID_PARAM;
        break;
    case FIND_UNUSED:
        break;
    case FIND_PREVIOUS:
    case FIND_NEXT: {
        udword cl, off;
        // The cluster sits above bit 16 and the offset in the low 16 bits: 0x00050040 means
        // cluster 5, offset 64.
        ERR_CODE err = neighbour(drv_no, h_parent, (udword)(var_par >> 16), (udword)(var_par & 0xFFFF),
                                 find_mode == FIND_NEXT, &cl, &off);
        if (err != SM_OK) return err;
        if (p_info != NULL) {
            err = smcReadCluster(drv_no, cl, off, p_info, DIR_ENTRY_SIZE);
            if (err != SM_OK) return err;
        }
        if (p_cluster != NULL) *p_cluster = cl;
        if (p_offset != NULL) *p_offset = off;
        return SM_OK;
    }
    default:
        return ERR_INVALID_PARAM;
    }
    ubyte* buf = smbAllocBuf();
    if (buf == NULL) return ERR_OUT_OF_MEMORY;
    ERR_CODE err = find_scan(&f, drv_no, h_parent, p_info, p_cluster, p_offset, buf);
    smbFreeBuf(buf);
    return err;
}

static ERR_CODE find_fat_name(udword drv, F_HANDLE h_dir, const ubyte* fat_name, ubyte* p_info, udword* p_cluster,
                              udword* p_offset) {
    return sm_FindEntryInDirectory(drv, FIND_FILE_FAT_NAME, h_dir, (uintptr_t)fat_name, p_info, p_cluster, p_offset);
}

/* ---- Walking the listed entries ------------------------------------------ */

void sm_WalkStart(sDIR_WALK* w, udword drv, F_HANDLE h_dir) {
    sm_memset(w, 0, sizeof(*w));
    w->drv = drv;
    w->dir = h_dir;
    w->cluster = (udword)h_dir;
}

/* The piece of the walk's position into buf, read once per piece and
   call: `loaded` tells whether buf already holds it. */
static ERR_CODE walk_load(sDIR_WALK* w, ubyte* buf, int* loaded) {
    if (*loaded) return SM_OK;
    if (w->cluster != 0 && !sm_IsDataCluster(w->drv, w->cluster)) return ERR_INCORRECT_FAT;
    ERR_CODE err = smcReadCluster(w->drv, w->cluster, w->piece, buf, FAT_SECTOR);
    if (err == SM_OK) *loaded = TRUE;
    return err;
}

/* Moves the walk past its piece, as cursor_next_piece does. */
static ERR_CODE walk_next_piece(sDIR_WALK* w) {
    dir_cursor c = {w->drv, w->cluster, w->piece, w->steps};
    ERR_CODE err = cursor_next_piece(&c);
    if (err != SM_OK) return err;
    w->cluster = c.cluster;
    w->piece = c.offset;
    w->steps = c.steps;
    w->entry = 0;
    return SM_OK;
}

ERR_CODE sm_WalkNext(sDIR_WALK* w, ubyte* buf, int* loaded, ubyte* p_entry) {
    for (;;) {
        ERR_CODE err = walk_load(w, buf, loaded);
        if (err != SM_OK) return err;
        while (w->entry < FAT_SECTOR) {
            const ubyte* e = buf + w->entry;
            if (e[0] == 0x00) return ERR_NOT_FOUND;
            w->entry += DIR_ENTRY_SIZE;
            if (is_deleted(e) || is_long_name(e)) continue;
            sm_memcpy(p_entry, e, DIR_ENTRY_SIZE);
            w->index++;
            return SM_OK;
        }
        err = walk_next_piece(w);
        if (err != SM_OK) return err;
        *loaded = FALSE;
    }
}

/* ---- Paths --------------------------------------------------------------- */

/* Looks one component up in h_dir. Intermediate components must be
   directories, or a file's data would be read and written as entries
   (ERR_NOT_FOUND); `not_dir` is the result for a component that must be a
   directory and is a file, SM_OK where it may be either. */
static ERR_CODE step_into(udword drv, F_HANDLE h_dir, const char* comp, udword len, ERR_CODE not_dir,
                          F_HANDLE* p_next) {
    char name[MAX_FILE_NAME_LEN + 1];
    sm_memcpy(name, comp, len);
    name[len] = '\0';
    ubyte e[DIR_ENTRY_SIZE];
    ERR_CODE err = sm_FindEntryInDirectory(drv, FIND_FILE_NAME, h_dir, (uintptr_t)name, e, NULL, NULL);
    if (err != SM_OK) return err;
    if (not_dir != SM_OK && !(e[11] & ATTRIB_DIR)) return not_dir;
    *p_next = (F_HANDLE)sm_EntryCluster(e);
    return SM_OK;
}

ERR_CODE sm_CheckPath(udword drv_no, const char* p_file_name, int check_mode, F_HANDLE* p_handle) {
    if (p_file_name == NULL) return ERR_INVALID_PARAM;
    int start = sm_CheckPathForm(p_file_name);
    if (start < 0) return ERR_INVALID_PARAM;
    udword end = sm_cstrlen(p_file_name);
    if (end > (udword)start && p_file_name[end - 1] == '\\') end--;
    if (end == (udword)start) {
        if (check_mode == PATH_EXCEPT_LAST) return ERR_INVALID_PARAM;
        *p_handle = ROOT_HANDLE;
        return SM_OK;
    }
    F_HANDLE h = ROOT_HANDLE;
    udword i = (udword)start;
    for (;;) {
        udword j = i;
        while (j < end && p_file_name[j] != '\\') j++;
        int last = j >= end;
        if (last && check_mode == PATH_EXCEPT_LAST) break;
        const ERR_CODE not_dir = !last ? ERR_NOT_FOUND : check_mode == PATH_DIR ? ERR_INVALID_PARAM : SM_OK;
        ERR_CODE err = step_into(drv_no, h, p_file_name + i, j - i, not_dir, &h);
        if (err != SM_OK) return err;
        if (last) break;
        i = j + 1;
    }
    *p_handle = h;
    return SM_OK;
}

ERR_CODE sm_ResolveParent(udword drv_no, const char* p_path, F_HANDLE* p_parent, char* p_last) {
    ERR_CODE err = sm_CheckPath(drv_no, p_path, PATH_EXCEPT_LAST, p_parent);
    if (err != SM_OK) return err;
    return sm_ExtractLastName(p_path, p_last);
}

/* ---- Adding -------------------------------------------------------------- */

/* Rebuilds a shortened 8.3 base with the tail ~n, moving '~' left when the
   number gains digits, never cutting a double-byte character. */
static void apply_tail(ubyte* fat_name, const ubyte* base, udword base_len, udword n) {
    char digits[4];
    udword d = 0;
    // Digits come out lowest first, so 12 is held as '2', '1' and written back in reverse below.
    // Three digits are the limit, which matches the 999 in sm_MakeUniqueName.
    for (udword v = n; v > 0 && d < 3; v /= 10) digits[d++] = (char)('0' + v % 10);
    udword keep = base_len;
    // Eight bytes must hold the base, the '~' and the digits. ABCDEF becomes ABCDEF~2 for n = 2,
    // but for n = 12 at most 5 base bytes fit, giving ABCDE~12.
    if (keep > 8 - 1 - d) keep = 8 - 1 - d;
    udword high = 0;
    while (high < keep && base[keep - 1 - high] >= 0x80) high++;
    // High bytes come in pairs, so an odd run before the cut means half a character. With three
    // pairs and room for 5 bytes, the run is 5 and 4 bytes are kept.
    if (high & 1) keep--;
    // Just the 8 base bytes are rebuilt; the extension in bytes 8 to 10 stays as it was.
    sm_memset(fat_name, ' ', 8);
    sm_memcpy(fat_name, base, keep);
    fat_name[keep] = '~';
    for (udword k = 0; k < d; k++) fat_name[keep + 1 + k] = (ubyte)digits[d - 1 - k];
}

// A name that converts without change and is already present gives ERR_FILE_EXIST. A name the
// conversion had to change gets tails from ~2 to ~999 until a search finds none like it; any other
// search error stops the attempt, since the name could still be taken.
ERR_CODE sm_MakeUniqueName(udword drv_no, F_HANDLE h_dir, const char* name, ubyte* fat_name) {
    int changed = sm_ConvertToFATName(name, fat_name);
    ERR_CODE err = find_fat_name(drv_no, h_dir, fat_name, NULL, NULL, NULL);
    if (err == ERR_NOT_FOUND) return SM_OK;
    if (err != SM_OK) return err;
    if (!changed) return ERR_FILE_EXIST;
    ubyte base[8];
    udword base_len = 0;
    // The base is what stands before the '~' of the converted name: ABCDEF~1 gives ABCDEF, length
    // 6.
    while (base_len < 8 && fat_name[base_len] != '~') {
        base[base_len] = fat_name[base_len];
        base_len++;
    }
    for (udword n = 2; n <= 999; n++) {
        apply_tail(fat_name, base, base_len, n);
        err = find_fat_name(drv_no, h_dir, fat_name, NULL, NULL, NULL);
        if (err == ERR_NOT_FOUND) return SM_OK;
        if (err != SM_OK) return err;
    }
    return ERR_FILE_EXIST;
}

/* Grows a subdirectory by one zeroed cluster behind its last one. */
static ERR_CODE grow_directory(udword drv, F_HANDLE h_dir, udword* p_new) {
    udword last = (udword)h_dir;
    for (udword steps = 0;; steps++) {
        if (steps >= s_fatTableIndexCount[drv]) return ERR_INCORRECT_FAT;
        udword next;
        ERR_CODE err = chain_next(drv, last, &next);
        if (err == ERR_NOT_FOUND) break;
        if (err != SM_OK) return err;
        last = next;
    }
    udword c;
    ERR_CODE err = smcAllocCluster(drv, &c);
    if (err != SM_OK) return err;
    // The cluster is zeroed before it is linked, so its entries read as unused. Old file data in
    // it would otherwise be taken for directory entries.
    err = smcSetCluster(drv, c, 0);
    if (err != SM_OK) return err;
    sm_SetFAT(drv, c, LAST_CLUSTER);
    sm_SetFAT(drv, last, c);
    err = sm_FATUpdate(drv);
    if (err != SM_OK) {
        // The table in memory is put back, so the directory ends where it did and the cluster is
        // free again.
        sm_SetFAT(drv, last, LAST_CLUSTER);
        sm_SetFAT(drv, c, UNUSED_CLUSTER);
        return err;
    }
    *p_new = c;
    return SM_OK;
}

/* Finds a slot for one new entry in h_dir. */
static ERR_CODE find_slot(udword drv, F_HANDLE h_dir, udword* p_cluster, udword* p_offset) {
    // Deleted slots are reused first, then the unused ones at the end, and a new cluster is the
    // last resort. Each search returns at once on success and on a real error; ERR_NOT_FOUND alone
    // leads to the next.
    ERR_CODE err = sm_FindEntryInDirectory(drv, FIND_DELETED, h_dir, 1, NULL, p_cluster, p_offset);
    if (err != ERR_NOT_FOUND) return err;
    err = sm_FindEntryInDirectory(drv, FIND_UNUSED, h_dir, 0, NULL, p_cluster, p_offset);
    if (err != ERR_NOT_FOUND) return err;
    // The root has a fixed size and no chain that could grow.
    if (h_dir == ROOT_HANDLE) return ERR_OUT_OF_ROOT_ENTRY;
    err = grow_directory(drv, h_dir, p_cluster);
    *p_offset = 0;
    return err;
}

/* Start of the run of free entries (deleted or unused) that holds the slot
   (cluster, offset), within its piece. */
static ERR_CODE run_start(udword drv, udword cluster, udword offset, udword* p_offset) {
    ubyte* buf = smbAllocBuf();
    if (buf == NULL) return ERR_OUT_OF_MEMORY;
    // Offset 1120 lies in the piece at 1024, so the walk back starts at byte 96 of the buffer and
    // stops at byte 0 at the latest.
    udword piece = offset - offset % FAT_SECTOR;
    ERR_CODE err = smcReadCluster(drv, cluster, piece, buf, FAT_SECTOR);
    if (err == SM_OK) {
        udword i = offset - piece;
        if (buf[i] != 0x00 && buf[i] != ENTRY_DELETED) err = ERR_INTERNAL;
        while (err == SM_OK && i >= DIR_ENTRY_SIZE &&
               (buf[i - DIR_ENTRY_SIZE] == ENTRY_DELETED || buf[i - DIR_ENTRY_SIZE] == 0x00))
            i -= DIR_ENTRY_SIZE;
        *p_offset = piece + i;
    }
    smbFreeBuf(buf);
    return err;
}

ERR_CODE sm_AddToDirEntry(udword drv_no, F_HANDLE h_dir, const char* long_name, const unsigned short* p_unicode_name,
                          const sFILE_STAT* p_stat, int b_insert, udword cluster, udword offset) {
    (void)p_unicode_name; /* no long-name entries are written */
    ubyte fat_name[12];
    // The name is settled before any slot is sought, so ERR_FILE_EXIST means that nothing was
    // written. sm_ListFiles depends on this when it frees the refused file's chain.
    ERR_CODE err = sm_MakeUniqueName(drv_no, h_dir, long_name, fat_name);
    if (err != SM_OK) return err;
    ubyte e[DIR_ENTRY_SIZE];
    sm_EncodeEntry(e, fat_name, p_stat);
    udword slot_cluster = cluster, slot_offset = offset;
    // With b_insert the caller names a free slot and the entry goes to the start of the free run
    // around it; the cluster stays the same.
    if (b_insert) err = run_start(drv_no, cluster, offset, &slot_offset);
    else err = find_slot(drv_no, h_dir, &slot_cluster, &slot_offset);
    if (err != SM_OK) return err;
    return sm_WriteEntry(drv_no, slot_cluster, slot_offset, e);
}

/* ---- Many entries into one directory ------------------------------------ */

void sm_FreeDirImage(sDIR_IMAGE* img) {
    if (img->clusters != NULL) SM_FREE(img->clusters);
    if (img->bytes != NULL) SM_FREE(img->bytes);
    // Clearing the pointers makes a second call harmless, and the NULL tests allow for an image
    // with one of its two buffers allocated.
    sm_memset(img, 0, sizeof(*img));
}

// Copies the whole directory into one block so that several adds need one read. On success the
// caller must release it with sm_FreeDirImage; on failure nothing is left to free.
ERR_CODE sm_ReadDirImage(udword drv, F_HANDLE h_dir, sDIR_IMAGE* img) {
    sm_memset(img, 0, sizeof(*img));
    img->dir = h_dir;
    udword first = (udword)h_dir;
    img->piece = first == 0 ? sm_RootBytes(drv) : sm_ClusterBytes(drv);
    img->count = 1;
    if (first != 0) {
        udword len = 0;
        ERR_CODE err = sm_ChainLength(drv, first, &len);
        if (err != SM_OK) return err;
        img->count = len;
    }
    img->clusters = (udword*)SM_MALLOC(img->count * sizeof(udword));
    // The clusters lie one behind another: 3 clusters of 16384 bytes give 49152 bytes, or 1536
    // entries of 32 bytes.
    img->bytes = (ubyte*)SM_MALLOC(img->count * img->piece);
    if (img->clusters == NULL || img->bytes == NULL) {
        sm_FreeDirImage(img);
        return ERR_OUT_OF_MEMORY;
    }
    udword c = first;
    for (udword k = 0; k < img->count; k++) {
        img->clusters[k] = c;
        ERR_CODE err = smcReadCluster(drv, c, 0, img->bytes + k * img->piece, img->piece);
        if (err != SM_OK) {
            sm_FreeDirImage(img);
            return err;
        }
        if (c != 0) c = sm_GetFAT(drv, c);
    }
    return SM_OK;
}

/* The searches of sm_AddToDirEntry, in the image: the name among the
   entries before the end mark, then the first deleted entry before it, else
   the first unused one. */
ERR_CODE sm_AddEntryInImage(udword drv, sDIR_IMAGE* img, const char* name, const sFILE_STAT* p_stat) {
    // ERR_NOT_FOUND tells the caller that this short way does not fit and sm_AddToDirEntry must do
    // the work; nothing has been written then.
    ubyte fat_name[12];
    if (sm_ConvertToFATName(name, fat_name) != 0) return ERR_NOT_FOUND; /* a tail is needed */
    const udword entries = img->count * img->piece / DIR_ENTRY_SIZE;
    udword deleted = entries, unused = entries, i = 0;
    for (; i < entries; i++) {
        const ubyte* e = img->bytes + i * DIR_ENTRY_SIZE;
        if (e[0] == 0x00) break;
        if (is_deleted(e)) {
            // The first deleted slot is remembered, but the loop goes on, as the same name may
            // still follow.
            if (deleted == entries) deleted = i;
            continue;
        }
        if (is_long_name(e)) continue;
        ubyte stored[11];
        sm_EntryName(e, stored);
        if (sm_memcmp(stored, fat_name, 11) == 0) return ERR_FILE_EXIST;
    }
    // i still stands at the end mark, so the first test finds it. Without an end mark i equals
    // entries and unused keeps its "none" value.
    for (; i < entries && deleted == entries; i++)
        if (img->bytes[i * DIR_ENTRY_SIZE] == 0x00) {
            unused = i;
            break;
        }
    const udword slot = deleted != entries ? deleted : unused;
    if (slot == entries) return ERR_NOT_FOUND; /* the directory must grow */
    ubyte e[DIR_ENTRY_SIZE];
    sm_EncodeEntry(e, fat_name, p_stat);
    const udword at = slot * DIR_ENTRY_SIZE;
    // The position in the image is turned back into a card position: with 16384-byte clusters,
    // slot 520 is byte 16640, which is clusters[1] at offset 256.
    ERR_CODE err = sm_WriteEntry(drv, img->clusters[at / img->piece], at % img->piece, e);
    // The image follows the card after a successful write, so the next add sees this name and does
    // not take the slot again.
    if (err == SM_OK) sm_memcpy(img->bytes + at, e, DIR_ENTRY_SIZE);
    return err;
}

/* ---- Deleting ------------------------------------------------------------ */

/* Marks the long-name entries that directly precede (cluster, offset)
   deleted: they belong to the entry there. */
ERR_CODE sm_DeleteLongNamesBefore(udword drv, F_HANDLE h_dir, udword cluster, udword offset) {
    ubyte e[DIR_ENTRY_SIZE];
    /* A long name has at most 20 parts. */
    for (udword steps = 0; steps < 20; steps++) {
        // The position is passed in and overwritten with the one before it, so each pass moves one
        // entry back, across cluster borders too.
        ERR_CODE err = neighbour(drv, h_dir, cluster, offset, 0, &cluster, &offset);
        if (err == ERR_NOT_FOUND) return SM_OK;
        if (err != SM_OK) return err;
        err = smcReadCluster(drv, cluster, offset, e, DIR_ENTRY_SIZE);
        if (err != SM_OK) return err;
        // The first entry that is not a live long-name part ends the walk, which keeps the names
        // of earlier files untouched.
        if (!is_long_name(e) || is_deleted(e) || e[0] == 0x00) return SM_OK;
        e[0] = ENTRY_DELETED;
        err = sm_WriteEntry(drv, cluster, offset, e);
        if (err != SM_OK) return err;
    }
    return SM_OK;
}

/* Marks the entry at (cluster, offset) deleted, then its long-name
   entries. */
ERR_CODE sm_DeleteEntryAt(udword drv, F_HANDLE h_dir, udword cluster, udword offset, const ubyte* p_entry) {
    ubyte e[DIR_ENTRY_SIZE];
    // The mark goes into a copy, so the caller's entry stays whole; sm_RemoveFile still reads the
    // first cluster from it.
    sm_memcpy(e, p_entry, DIR_ENTRY_SIZE);
    e[0] = ENTRY_DELETED;
    ERR_CODE err = sm_WriteEntry(drv, cluster, offset, e);
    if (err != SM_OK) return err;
    return sm_DeleteLongNamesBefore(drv, h_dir, cluster, offset);
}

/* Writes a prepared entry into a free slot of h_dir. */
ERR_CODE sm_AddRawEntry(udword drv, F_HANDLE h_dir, const ubyte* p_entry, udword* p_cluster, udword* p_offset) {
    // No name check is made here: the caller must know that the name is not yet in h_dir.
    ERR_CODE err = find_slot(drv, h_dir, p_cluster, p_offset);
    if (err != SM_OK) return err;
    return sm_WriteEntry(drv, *p_cluster, *p_offset, p_entry);
}

ERR_CODE sm_DeleteFromDirEntry(udword drv_no, F_HANDLE h_dir, const char* long_name) {
    ubyte e[DIR_ENTRY_SIZE];
    udword cl, off;
    // Removes the entry alone; the clusters it named stay taken. sm_RemoveFile is the one that
    // also frees the chain.
    ERR_CODE err = sm_FindEntryInDirectory(drv_no, FIND_FILE_NAME, h_dir, (uintptr_t)long_name, e, &cl, &off);
    if (err != SM_OK) return err;
    return sm_DeleteEntryAt(drv_no, h_dir, cl, off, e);
}

ERR_CODE sm_RemoveFile(udword drv_no, F_HANDLE h_dir, const char* p_name) {
    ubyte e[DIR_ENTRY_SIZE];
    udword cl, off;
    ERR_CODE err = sm_FindEntryInDirectory(drv_no, FIND_FILE_NAME, h_dir, (uintptr_t)p_name, e, &cl, &off);
    if (err != SM_OK) return err;
    // The entry goes before its chain is freed. A cut in between leaves lost clusters rather than
    // an entry naming clusters that another file may be given.
    err = sm_DeleteEntryAt(drv_no, h_dir, cl, off, e);
    if (err != SM_OK) return err;
    udword first = sm_EntryCluster(e);
    if (first != 0) {
        err = sm_FreeChain(drv_no, first);
        if (err != SM_OK) return err;
    }
    return sm_FATUpdate(drv_no);
}

/* ---- Subtrees ------------------------------------------------------------ */

/* TRUE when directory h lies inside (or is) directory ancestor, found by
   climbing the ".." entries. */
int sm_IsInsideDir(udword drv, F_HANDLE h, F_HANDLE ancestor) {
    for (udword steps = 0; steps < s_fatTableIndexCount[drv]; steps++) {
        if (h == ancestor) return TRUE;
        if (h == ROOT_HANDLE) return FALSE;
        ubyte e[DIR_ENTRY_SIZE];
        if (sm_FindEntryInDirectory(drv, FIND_FILE_NAME, h, (uintptr_t)"..", e, NULL, NULL) != SM_OK) return FALSE;
        // The ".." of a first-level directory holds cluster 0, the root, so the next pass ends the
        // climb.
        h = (F_HANDLE)sm_EntryCluster(e);
    }
    return FALSE;
}

/* Deletes every entry of one directory that holds no subdirectory, freeing
   the chains of its files. */
static ERR_CODE empty_directory(udword drv, F_HANDLE h_dir, ubyte* buf) {
    dir_cursor c;
    cursor_start(&c, drv, h_dir);
    ERR_CODE err = cursor_check(&c);
    if (err != SM_OK) return err;
    for (;;) {
        err = cursor_read(&c, buf);
        if (err != SM_OK) return err;
        int dirty = 0, end = 0;
        for (udword i = 0; i < FAT_SECTOR; i += DIR_ENTRY_SIZE) {
            ubyte* e = buf + i;
            if (e[0] == 0x00) {
                end = 1;
                break;
            }
            if (e[0] == '.' || is_deleted(e)) continue;
            // Long-name entries own no chain, so they are marked deleted without freeing anything,
            // and so are files without a cluster.
            if (!is_long_name(e) && sm_EntryCluster(e) != 0) {
                err = sm_FreeChain(drv, sm_EntryCluster(e));
                if (err != SM_OK) return err;
            }
            e[0] = ENTRY_DELETED;
            dirty = 1;
        }
        if (dirty) {
            err = smcWriteCluster(drv, c.cluster, c.offset, buf, FAT_SECTOR);
            if (err != SM_OK) return err;
        }
        // The end mark finishes the root, but in a subdirectory it finishes just its own piece:
        // the walk goes on to the last cluster of the chain.
        if (end && c.cluster == 0) return SM_OK;
        err = cursor_next_piece(&c);
        if (err == ERR_NOT_FOUND) return SM_OK;
        if (err != SM_OK) return err;
    }
}

// Each call takes the first subdirectory at every level down to one that has none, empties it and
// removes it. For A\B\C below h_dir, the calls remove C, then B, then A; the next one clears the
// files of h_dir itself and gives ERR_NO_MORE_ENTRY, which tells a caller's loop to stop.
ERR_CODE sm_RemoveFirstBottommostDir(udword drv_no, F_HANDLE h_dir) {
    F_HANDLE h = h_dir, parent = h_dir;
    ubyte name11[11];
    for (udword depth = 0;; depth++) {
        if (depth >= s_fatTableIndexCount[drv_no]) return ERR_INCORRECT_FAT;
        ubyte e[DIR_ENTRY_SIZE];
        ERR_CODE err = sm_FindEntryInDirectory(drv_no, FIND_SUBDIR_INDEX, h, 0, e, NULL, NULL);
        if (err == ERR_NOT_FOUND) break;
        if (err != SM_OK) return err;
        udword sub = sm_EntryCluster(e);
        /* A subdirectory entry naming the root or a cluster outside the
           table would make the descent loop. */
        if (!sm_IsDataCluster(drv_no, sub)) return ERR_INCORRECT_FAT;
        // parent and name11 keep the last step down, which is what the removal at the end needs.
        // Without any step name11 is unset, and the function returns before using it.
        parent = h;
        sm_EntryName(e, name11);
        h = (F_HANDLE)sub;
    }
    ubyte* buf = smbAllocBuf();
    if (buf == NULL) return ERR_OUT_OF_MEMORY;
    ERR_CODE err = empty_directory(drv_no, h, buf);
    smbFreeBuf(buf);
    if (err != SM_OK) return err;
    if (h == h_dir) return ERR_NO_MORE_ENTRY;
    char name[MAX_FILE_NAME_LEN + 1];
    sm_FATNameToString(name11, name);
    // Frees the emptied directory's own chain and updates the FAT, which also carries the file
    // chains freed by empty_directory.
    return sm_RemoveFile(drv_no, parent, name);
}
