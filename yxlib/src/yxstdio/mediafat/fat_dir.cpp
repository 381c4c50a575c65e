/* Card file system, the public directory operations: create, remove,
 * count, list, attributes, move, rename, remove a file, size. */
#include "mediafat_internal.h"

static int is_dot_name(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

/* Parent directory, last name and the entry it names. */
typedef struct {
    F_HANDLE parent;
    char last[MAX_FILE_NAME_LEN + 1];
    ubyte entry[DIR_ENTRY_SIZE];
    udword cluster; /* where the entry lies */
    udword offset;
} located;

static ERR_CODE locate(udword drv, const char* path, located* p) {
    ERR_CODE err = sm_ResolveParent(drv, path, &p->parent, p->last);
    if (err != SM_OK) return err;
    return sm_FindEntryInDirectory(drv, FIND_FILE_NAME, p->parent, (uintptr_t)p->last, p->entry, &p->cluster,
                                   &p->offset);
}

/* Drive of a path, mounted, and the entry the path names. */
static ERR_CODE enter_located(const char* path, udword* p_drv, located* loc) {
    ERR_CODE err = sm_EnterDrive(path, p_drv);
    if (err != SM_OK) return err;
    return locate(*p_drv, path, loc);
}

/* Handle of the directory a path names; a file is not a directory (an
   empty one, whose entry names cluster 0, is not the root either). */
static ERR_CODE resolve_dir(udword drv, const char* path, F_HANDLE* p_dir) {
    return sm_CheckPath(drv, path, PATH_DIR, p_dir);
}

/* Drive of a path, mounted, and the directory the path names. */
static ERR_CODE enter_dir(const char* path, udword* p_drv, F_HANDLE* p_dir) {
    ERR_CODE err = sm_EnterDrive(path, p_drv);
    if (err != SM_OK) return err;
    return resolve_dir(*p_drv, path, p_dir);
}

/* ---- Create and remove --------------------------------------------------- */

/* The first cluster of a new directory: "." and ".." and zeros. */
static ERR_CODE write_new_dir_cluster(udword drv, udword c, F_HANDLE parent, const sFILE_STAT* st) {
    udword bytes = sm_ClusterBytes(drv);
    ubyte* image = (ubyte*)SM_MALLOC(bytes);
    if (image == NULL) return ERR_OUT_OF_MEMORY;
    sm_memset(image, 0, bytes);
    ubyte dot[12], dotdot[12];
    sm_ConvertToFATName(".", dot);
    sm_ConvertToFATName("..", dotdot);
    sFILE_STAT s = *st;
    s.cluster = c;
    sm_EncodeEntry(image, dot, &s);
    s.cluster = (udword)parent;
    sm_EncodeEntry(image + DIR_ENTRY_SIZE, dotdot, &s);
    ERR_CODE err = smcWriteCluster(drv, c, 0, image, bytes);
    SM_FREE(image);
    return err;
}

ERR_CODE smCreateDir(const char* p_dirname, udword dcreate_mode) {
    (void)dcreate_mode;
    udword drv;
    ERR_CODE err = sm_EnterDrive(p_dirname, &drv);
    if (err != SM_OK) return err;
    located loc;
    err = sm_ResolveParent(drv, p_dirname, &loc.parent, loc.last);
    if (err != SM_OK) return err;
    if (is_dot_name(loc.last)) return ERR_INVALID_PARAM;
    err = sm_FindEntryInDirectory(drv, FIND_FILE_NAME, loc.parent, (uintptr_t)loc.last, NULL, NULL, NULL);
    if (err != ERR_NOT_FOUND) return ERR_FILE_EXIST;

    udword c;
    err = smcAllocCluster(drv, &c);
    if (err != SM_OK) return err;
    sFILE_STAT st;
    sm_memset(&st, 0, sizeof(st));
    st.attr = ATTRIB_DIR;
    sm_GetTime(&st.time);
    err = write_new_dir_cluster(drv, c, loc.parent, &st);
    if (err != SM_OK) return err;
    /* The FAT reaches the card before the entry that names the cluster: a
       cut in between leaves a lost cluster, never an entry whose cluster
       the card's FAT calls free. */
    sm_SetFAT(drv, c, LAST_CLUSTER);
    err = sm_FATUpdate(drv);
    if (err == SM_OK) {
        st.cluster = c;
        err = sm_AddToDirEntry(drv, loc.parent, loc.last, NULL, &st, 0, 0, 0);
    }
    if (err != SM_OK) {
        sm_SetFAT(drv, c, UNUSED_CLUSTER);
        sm_FATUpdate(drv);
        return err;
    }
    return SM_OK;
}

/* TRUE when a file open on the drive lies in directory h_dir or below. */
static int has_open_file_below(udword drv, F_HANDLE h_dir) {
    for (sOPENED_LIST* r = s_openedFile[drv]; r != NULL; r = r->next)
        if (sm_IsInsideDir(drv, r->h_parent, h_dir)) return TRUE;
    return FALSE;
}

ERR_CODE smRemoveDir(const char* p_dirname, udword ddel_mode) {
    udword drv;
    located loc;
    ERR_CODE err = enter_located(p_dirname, &drv, &loc);
    if (err == ERR_NOT_FOUND) return SM_OK;
    if (err != SM_OK) return err;
    if (!(loc.entry[11] & ATTRIB_DIR) || is_dot_name(loc.last)) return ERR_INVALID_PARAM;
    F_HANDLE h = (F_HANDLE)sm_EntryCluster(loc.entry);
    if (!sm_IsDataCluster(drv, (udword)h)) return ERR_INCORRECT_FAT;
    if (has_open_file_below(drv, h)) return ERR_FILE_OPENED;

    if (ddel_mode == ALWAYS_DELETE) {
        do err = sm_RemoveFirstBottommostDir(drv, h);
        while (err == SM_OK);
        if (err != ERR_NO_MORE_ENTRY) return err;
    } else {
        for (udword i = 0; i < 3; i++) {
            ubyte e[DIR_ENTRY_SIZE];
            err = sm_FindEntryInDirectory(drv, FIND_FILE_INDEX, h, i, e, NULL, NULL);
            if (err == ERR_NOT_FOUND) break;
            if (err != SM_OK) return err;
            if (e[0] != '.') return ERR_DIR_NOT_EMPTY;
        }
    }
    return sm_RemoveFile(drv, loc.parent, loc.last);
}

/* ---- Count and list ------------------------------------------------------ */

ERR_CODE smGetListNumDir(const char* p_dirname, udword* p_num) {
    if (p_num == NULL) return ERR_INVALID_PARAM;
    udword drv;
    F_HANDLE h;
    ERR_CODE err = enter_dir(p_dirname, &drv, &h);
    if (err != SM_OK) return err;
    ubyte* buf = smbAllocBuf();
    if (buf == NULL) return ERR_OUT_OF_MEMORY;
    udword count = 0, cluster = (udword)h, steps = 0;
    udword span = h == ROOT_HANDLE ? sm_RootBytes(drv) : sm_ClusterBytes(drv);
    for (;;) {
        int end = 0;
        for (udword off = 0; off < span && !end && err == SM_OK; off += FAT_SECTOR) {
            err = smcReadCluster(drv, cluster, off, buf, FAT_SECTOR);
            for (udword i = 0; i < FAT_SECTOR && err == SM_OK; i += DIR_ENTRY_SIZE) {
                const ubyte* e = buf + i;
                if (e[0] == 0x00) {
                    end = 1;
                    break;
                }
                if (e[0] != ENTRY_DELETED && (e[11] & 0x0F) != ATTRIB_LONG_NAME) count++;
            }
        }
        if (err != SM_OK || h == ROOT_HANDLE) break;
        udword next = sm_GetFAT(drv, cluster);
        if (next == LAST_CLUSTER) break;
        if (!sm_IsDataCluster(drv, next) || ++steps >= s_fatTableIndexCount[drv]) {
            err = ERR_INCORRECT_FAT;
            break;
        }
        cluster = next;
    }
    smbFreeBuf(buf);
    if (err != SM_OK) return err;
    *p_num = count;
    return SM_OK;
}

typedef void (*list_store)(void* p_buf, udword i, const ubyte* name, const sFILE_STAT* st);

/* Where the last listing stopped: a listing that goes on from there (a
   program reading a directory a few entries a call) walks on instead of
   counting the entries from the start again, so reading all n entries
   costs n, not n * n. Any change of the card or the FAT drops it. */
static struct {
    int valid;
    udword changes;
    sDIR_WALK walk;
} s_listAt;

static void walk_from_saved(udword drv, F_HANDLE h, udword entry_start, sDIR_WALK* w) {
    if (s_listAt.valid && s_listAt.changes == sm_ChangeCount() && s_listAt.walk.drv == drv &&
        s_listAt.walk.dir == h && s_listAt.walk.index <= entry_start) {
        *w = s_listAt.walk;
        return;
    }
    sm_WalkStart(w, drv, h);
}

static ERR_CODE list_entries(udword drv, F_HANDLE h, udword entry_start, udword entry_count, void* p_buf,
                             udword* p_done, list_store store) {
    ubyte* buf = smbAllocBuf();
    if (buf == NULL) return ERR_OUT_OF_MEMORY;
    sDIR_WALK w;
    walk_from_saved(drv, h, entry_start, &w);
    int loaded = FALSE;
    ubyte e[DIR_ENTRY_SIZE];
    ERR_CODE err = SM_OK;
    while (err == SM_OK && w.index < entry_start) err = sm_WalkNext(&w, buf, &loaded, e);
    udword i = 0;
    while (err == SM_OK && i < entry_count) {
        err = sm_WalkNext(&w, buf, &loaded, e);
        if (err != SM_OK) break;
        ubyte n11[11], name[16];
        sFILE_STAT st;
        sm_EntryName(e, n11);
        sm_FATNameToString(n11, (char*)name);
        sm_DecodeEntry(e, &st);
        store(p_buf, i++, name, &st);
    }
    smbFreeBuf(buf);
    *p_done = i;
    s_listAt.valid = err == SM_OK;
    s_listAt.changes = sm_ChangeCount();
    s_listAt.walk = w;
    return err;
}

static ERR_CODE read_dir(const char* p_dirname, udword entry_start, udword entry_count, void* p_buf,
                         udword* p_read_count, list_store store) {
    if (p_read_count != NULL) *p_read_count = 0;
    if (p_buf == NULL) return ERR_INVALID_PARAM;
    udword drv;
    F_HANDLE h;
    ERR_CODE err = enter_dir(p_dirname, &drv, &h);
    if (err != SM_OK) return err;
    udword done = 0;
    err = list_entries(drv, h, entry_start, entry_count, p_buf, &done, store);
    if (p_read_count != NULL) *p_read_count = done;
    return err == ERR_NOT_FOUND ? ERR_EOF : err;
}

static void store_plain(void* p_buf, udword i, const ubyte* name, const sFILE_STAT* st) {
    (void)st;
    sDIR_ENTRY* d = (sDIR_ENTRY*)p_buf + i;
    sm_memset(d->name, 0, sizeof(d->name));
    sm_cstrcpy((char*)d->name, (const char*)name);
}

static void store_ex(void* p_buf, udword i, const ubyte* name, const sFILE_STAT* st) {
    sDIR_ENTRY_EX* d = (sDIR_ENTRY_EX*)p_buf + i;
    sm_memset(d, 0, sizeof(*d));
    sm_cstrcpy((char*)d->name, (const char*)name);
    d->stat = *st;
}

ERR_CODE smReadDir(const char* p_dirname, udword entry_start, udword entry_count, sDIR_ENTRY* p_buf,
                   udword* p_read_count) {
    return read_dir(p_dirname, entry_start, entry_count, p_buf, p_read_count, store_plain);
}

ERR_CODE smReadDirEx(const char* p_dirname, udword entry_start, udword entry_count, sDIR_ENTRY_EX* p_buf,
                     udword* p_read_count) {
    return read_dir(p_dirname, entry_start, entry_count, p_buf, p_read_count, store_ex);
}

/* ---- Attributes ---------------------------------------------------------- */

static ERR_CODE locate_entry(const char* path, udword* p_drv, located* loc) {
    ERR_CODE err = sm_EnterDrive(path, p_drv);
    if (err != SM_OK) return err;
    int start = sm_CheckPathForm(path);
    if (start >= 0 && path[start] == '\0') return ERR_ROOT_DIR;
    return locate(*p_drv, path, loc);
}

ERR_CODE smReadStat(const char* p_entry_name, sFILE_STAT* p_stat) {
    if (p_stat == NULL) return ERR_INVALID_PARAM;
    udword drv;
    located loc;
    ERR_CODE err = locate_entry(p_entry_name, &drv, &loc);
    if (err != SM_OK) return err;
    sm_DecodeEntry(loc.entry, p_stat);
    return SM_OK;
}

ERR_CODE smWriteStat(const char* p_entry_name, const sFILE_STAT* p_stat) {
    udword drv;
    located loc;
    ERR_CODE err = locate_entry(p_entry_name, &drv, &loc);
    if (err != SM_OK) return err;
    /* The directory bit stays as it is: flipping it would make a file's
       data be read as entries, or a directory's entries as data. */
    ubyte dir_bit = loc.entry[11] & ATTRIB_DIR;
    loc.entry[11] = (ubyte)((p_stat->attr & ~(udword)ATTRIB_DIR) | dir_bit);
    sm_SetEntryTime(loc.entry, &p_stat->time);
    return sm_WriteEntry(drv, loc.cluster, loc.offset, loc.entry);
}

/* ---- Move and rename ----------------------------------------------------- */

/* Resolves both ends of a move or rename on drive 0. */
static ERR_CODE locate_pair(const char* old_name, const char* new_name, udword* p_drv, located* src, located* dst) {
    ERR_CODE err = sm_EnterDrive(old_name, p_drv);
    if (err != SM_OK) return err;
    if (*p_drv != 0 || sm_GetDrvNo(new_name) != 0) return ERR_INVALID_PARAM;
    err = sm_ResolveParent(*p_drv, old_name, &src->parent, src->last);
    if (err != SM_OK) return err == ERR_INVALID_PARAM ? err : ERR_FILE_NOT_EXIST;
    err = sm_ResolveParent(*p_drv, new_name, &dst->parent, dst->last);
    if (err != SM_OK) return err == ERR_INVALID_PARAM ? err : ERR_FILE_EXIST;
    if (is_dot_name(src->last) || is_dot_name(dst->last)) return ERR_INVALID_PARAM;
    return sm_FindEntryInDirectory(*p_drv, FIND_FILE_NAME, src->parent, (uintptr_t)src->last, src->entry,
                                   &src->cluster, &src->offset);
}

/* 8.3 name for the destination; SM_OK with *p_same set when the
   destination is the source entry itself. */
static ERR_CODE destination_name(udword drv, const located* src, const located* dst, ubyte* fat_name, int* p_same) {
    *p_same = 0;
    ubyte e[DIR_ENTRY_SIZE];
    udword cl, off;
    ERR_CODE err = sm_FindEntryInDirectory(drv, FIND_FILE_NAME, dst->parent, (uintptr_t)dst->last, e, &cl, &off);
    if (err == SM_OK) {
        if (dst->parent == src->parent && cl == src->cluster && off == src->offset) {
            *p_same = 1;
            return SM_OK;
        }
        return ERR_FILE_EXIST;
    }
    if (err != ERR_NOT_FOUND) return err;
    return sm_MakeUniqueName(drv, dst->parent, dst->last, fat_name);
}

static void set_entry_name(ubyte* e, const ubyte* fat_name) {
    sm_memcpy(e, fat_name, 11);
    if (e[0] == ENTRY_DELETED) e[0] = 0x05;
}

/* Points the ".." entry of a moved directory at its new parent. */
static ERR_CODE repoint_dotdot(udword drv, udword dir, F_HANDLE parent) {
    ubyte e[DIR_ENTRY_SIZE];
    udword cl, off;
    ERR_CODE err = sm_FindEntryInDirectory(drv, FIND_FILE_NAME, (F_HANDLE)dir, (uintptr_t)"..", e, &cl, &off);
    if (err == ERR_NOT_FOUND) return SM_OK;
    if (err != SM_OK) return err;
    e[26] = (ubyte)parent;
    e[27] = (ubyte)((udword)parent >> 8);
    return sm_WriteEntry(drv, cl, off, e);
}

/* The new entry is written before the old one is deleted, so a failing
   step never loses the file; if deleting the old entry fails, the new one
   is taken back. */
ERR_CODE smMoveFile(const char* old_name, const char* new_name) {
    udword drv;
    located src, dst;
    ERR_CODE err = locate_pair(old_name, new_name, &drv, &src, &dst);
    if (err != SM_OK) return err;
    ubyte fat_name[12];
    int same;
    err = destination_name(drv, &src, &dst, fat_name, &same);
    if (err != SM_OK || same) return err;
    udword first = sm_EntryCluster(src.entry);
    int is_dir = (src.entry[11] & ATTRIB_DIR) != 0;
    /* A directory moved into its own subtree would be cut off the tree. */
    if (is_dir && first != 0 && sm_IsInsideDir(drv, dst.parent, (F_HANDLE)first)) return ERR_INVALID_PARAM;

    ubyte e[DIR_ENTRY_SIZE];
    sm_memcpy(e, src.entry, DIR_ENTRY_SIZE);
    set_entry_name(e, fat_name);
    udword cl, off;
    err = sm_AddRawEntry(drv, dst.parent, e, &cl, &off);
    if (err != SM_OK) return err;
    err = sm_DeleteEntryAt(drv, src.parent, src.cluster, src.offset, src.entry);
    if (err != SM_OK) {
        e[0] = ENTRY_DELETED;
        sm_WriteEntry(drv, cl, off, e);
        return err;
    }
    if (is_dir && first != 0 && dst.parent != src.parent) {
        err = repoint_dotdot(drv, first, dst.parent);
        if (err != SM_OK) return err;
    }
    if (first != 0) sm_SetOpenedParent(drv, first, dst.parent);
    return SM_OK;
}

/* Rename rewrites the name bytes of the entry where it stands: one entry
   write, so the file cannot be lost between a delete and an add. */
ERR_CODE smRenameFile(const char* old_name, const char* new_name) {
    udword drv;
    located src, dst;
    ERR_CODE err = locate_pair(old_name, new_name, &drv, &src, &dst);
    if (err != SM_OK) return err;
    if (src.parent != dst.parent) return ERR_INVALID_PARAM;
    ubyte fat_name[12];
    int same;
    err = destination_name(drv, &src, &dst, fat_name, &same);
    if (err != SM_OK || same) return err;
    set_entry_name(src.entry, fat_name);
    err = sm_WriteEntry(drv, src.cluster, src.offset, src.entry);
    if (err != SM_OK) return err;
    /* A long name written by another system no longer belongs to it. */
    return sm_DeleteLongNamesBefore(drv, src.parent, src.cluster, src.offset);
}

/* ---- Files --------------------------------------------------------------- */

ERR_CODE smRemoveFile(const char* p_filename) {
    udword drv;
    located loc;
    ERR_CODE err = enter_located(p_filename, &drv, &loc);
    if (err != SM_OK) return err;
    /* A directory goes through smRemoveDir, which empties it first; an open
       file would go on writing into clusters that are free again. */
    if (loc.entry[11] & ATTRIB_DIR) return ERR_INVALID_PARAM;
    udword first = sm_EntryCluster(loc.entry);
    if (first != 0 && sm_IsFileOpened(drv, first)) return ERR_FILE_OPENED;
    return sm_RemoveFile(drv, loc.parent, loc.last);
}

ERR_CODE smGetSizeFile(const char* p_filename, udword* p_size) {
    if (p_size == NULL) return ERR_INVALID_PARAM;
    *p_size = 0;
    udword drv;
    located loc;
    ERR_CODE err = enter_located(p_filename, &drv, &loc);
    if (err != SM_OK) return err;
    *p_size = sm_EntrySize(loc.entry);
    return SM_OK;
}
