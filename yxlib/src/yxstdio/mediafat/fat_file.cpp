/* Card file system, open files: the list of open-file records, the small
 * write cache of each, reading, writing, seeking, pre-allocation and the
 * close that brings a written file's entry and the FAT to the card. */
#include "mediafat_internal.h"

sOPENED_LIST* s_openedFile[MAX_DRIVE];

/* ---- Records ------------------------------------------------------------- */

static void release_record(udword drv, sOPENED_LIST* r) {
    if (r->prev != NULL) r->prev->next = r->next;
    else s_openedFile[drv] = r->next;
    if (r->next != NULL) r->next->prev = r->prev;
    if (r->cache.p_buf != NULL) SM_FREE(r->cache.p_buf);
    SM_FREE(r);
}

void sm_ReleaseAllOpened(udword drv_no) {
    while (s_openedFile[drv_no] != NULL) release_record(drv_no, s_openedFile[drv_no]);
}

static udword record_count(udword drv) {
    udword n = 0;
    for (sOPENED_LIST* r = s_openedFile[drv]; r != NULL; r = r->next) n++;
    return n;
}

static sOPENED_LIST* find_record(udword drv, udword cluster, udword id) {
    for (sOPENED_LIST* r = s_openedFile[drv]; r != NULL; r = r->next)
        if (r->cluster == cluster && r->id == id) return r;
    return NULL;
}

int sm_IsFileOpened(udword drv_no, udword cluster) {
    for (sOPENED_LIST* r = s_openedFile[drv_no]; r != NULL; r = r->next)
        if (r->cluster == cluster) return TRUE;
    return FALSE;
}

void sm_SetOpenedParent(udword drv_no, udword cluster, F_HANDLE h_parent) {
    for (sOPENED_LIST* r = s_openedFile[drv_no]; r != NULL; r = r->next)
        if (r->cluster == cluster) r->h_parent = h_parent;
}

/* A new record at the end of the list, position 0. */
static ERR_CODE new_record(udword drv, udword cluster, F_HANDLE parent, udword size, udword mode, udword id,
                           sOPENED_LIST** p_rec) {
    if (record_count(drv) >= MAX_OPENED_RECORDS) return ERR_SYSTEM_PARAMETER;
    sOPENED_LIST* r = (sOPENED_LIST*)SM_MALLOC(sizeof(sOPENED_LIST));
    if (r == NULL) return ERR_OUT_OF_MEMORY;
    sm_memset(r, 0, sizeof(*r));
    r->cache.p_buf = (ubyte*)SM_MALLOC(s_cacheSize[drv]);
    if (r->cache.p_buf == NULL) {
        SM_FREE(r);
        return ERR_OUT_OF_MEMORY;
    }
    r->cluster = cluster;
    r->h_parent = parent;
    r->cur_cluster = cluster;
    r->size = size;
    r->mode = mode;
    r->id = id;
    sOPENED_LIST** link = &s_openedFile[drv];
    sOPENED_LIST* prev = NULL;
    while (*link != NULL) {
        prev = *link;
        link = &(*link)->next;
    }
    r->prev = prev;
    *link = r;
    *p_rec = r;
    return SM_OK;
}

static F_HANDLE make_handle(udword drv, const sOPENED_LIST* r) {
    return (F_HANDLE)(drv << 24 | r->id << 16 | r->cluster);
}

/* Drive, mount and record of a handle. */
static ERR_CODE enter_handle(F_HANDLE h, udword* p_drv, sOPENED_LIST** p_rec) {
    udword drv = ((udword)h >> 24) & 0x7F;
    if (drv >= MAX_DRIVE) return ERR_INVALID_PARAM;
    ERR_CODE err = sm_PreFAT(drv);
    if (err != SM_OK) return err;
    sOPENED_LIST* r = find_record(drv, (udword)h & 0xFFFF, ((udword)h >> 16) & 0xFF);
    if (r == NULL) return ERR_FILE_NOT_OPENED;
    *p_drv = drv;
    *p_rec = r;
    return SM_OK;
}

/* ---- Positions ----------------------------------------------------------- */

/* Sets cur_cluster and old_cur_cluster for position f_ptr by walking the
   chain from the first cluster; LAST_CLUSTER past the chain's end. */
static ERR_CODE locate_position(udword drv, sOPENED_LIST* r) {
    udword cs = sm_ClusterBytes(drv);
    udword cur = r->cluster, old = 0;
    for (udword k = r->f_ptr / cs; k > 0; k--) {
        if (cur == LAST_CLUSTER) break;
        if (!sm_IsDataCluster(drv, cur)) return ERR_INCORRECT_FAT;
        old = cur;
        cur = sm_GetFAT(drv, cur);
        if (cur != LAST_CLUSTER && !sm_IsDataCluster(drv, cur)) return ERR_INCORRECT_FAT;
    }
    r->cur_cluster = cur;
    r->old_cur_cluster = old;
    return SM_OK;
}

/* One step along the chain after crossing a cluster boundary. */
static void step_cluster(udword drv, sOPENED_LIST* r) {
    if (!sm_IsDataCluster(drv, r->cur_cluster)) return;
    r->old_cur_cluster = r->cur_cluster;
    r->cur_cluster = sm_GetFAT(drv, r->cur_cluster);
}

/* Takes a free cluster, links it behind `after` and marks it last. */
static ERR_CODE append_cluster(udword drv, udword after, udword* p_new) {
    ERR_CODE err = smcAllocCluster(drv, p_new);
    if (err != SM_OK) return err;
    sm_SetFAT(drv, *p_new, LAST_CLUSTER);
    if (after != 0) sm_SetFAT(drv, after, *p_new);
    return SM_OK;
}

/* ---- Card transfers ------------------------------------------------------ */

/* Reads n bytes at f_ptr from the card, cluster by cluster. */
static ERR_CODE card_read(udword drv, sOPENED_LIST* r, ubyte* buf, udword n) {
    udword cs = sm_ClusterBytes(drv);
    while (n > 0) {
        if (!sm_IsDataCluster(drv, r->cur_cluster)) return ERR_INTERNAL;
        udword off = r->f_ptr % cs;
        udword k = cs - off < n ? cs - off : n;
        ERR_CODE err = smcReadCluster(drv, r->cur_cluster, off, buf, k);
        if (err != SM_OK) return err;
        buf += k;
        n -= k;
        r->f_ptr += k;
        if (r->f_ptr % cs == 0) step_cluster(drv, r);
    }
    return SM_OK;
}

/* Writes n bytes at f_ptr straight to the card, growing the chain. */
static ERR_CODE sm_WriteToDisk(udword drv, sOPENED_LIST* r, const ubyte* buf, udword n) {
    udword cs = sm_ClusterBytes(drv);
    while (n > 0) {
        if (r->cur_cluster == LAST_CLUSTER) {
            ERR_CODE err = append_cluster(drv, r->old_cur_cluster, &r->cur_cluster);
            if (err != SM_OK) return err;
        }
        if (!sm_IsDataCluster(drv, r->cur_cluster)) return ERR_INCORRECT_FAT;
        udword off = r->f_ptr % cs;
        udword k = cs - off < n ? cs - off : n;
        ERR_CODE err = smcWriteCluster(drv, r->cur_cluster, off, buf, k);
        if (err != SM_OK) return err;
        buf += k;
        n -= k;
        r->f_ptr += k;
        if (r->f_ptr > r->size) r->size = r->f_ptr;
        if (r->f_ptr % cs == 0) step_cluster(drv, r);
    }
    return SM_OK;
}

/* Writes bytes into a cluster the flush has just added: zeros before them
   and up to the end of the sector that holds the last one, so the rest of
   the cluster stays erased for later writes in place. */
static ERR_CODE write_added(udword drv, udword c, udword off, const ubyte* src, udword k) {
    udword cs = sm_ClusterBytes(drv);
    udword end = off + k;
    udword padded = (end + FAT_SECTOR - 1) / FAT_SECTOR * FAT_SECTOR;
    if (padded > cs) padded = cs;
    ubyte* image = (ubyte*)SM_MALLOC(padded);
    if (image == NULL) return ERR_OUT_OF_MEMORY;
    sm_memset(image, 0, padded);
    sm_memcpy(image + off, src, k);
    ERR_CODE err = smcWriteCluster(drv, c, 0, image, padded);
    SM_FREE(image);
    return err;
}

/* Writes the cached bytes at their position. */
static ERR_CODE sm_WriteCacheToDisk(udword drv, sOPENED_LIST* r) {
    sCACHE* cache = &r->cache;
    if (cache->count == 0) {
        cache->f_ptr = r->f_ptr;
        return SM_OK;
    }
    udword cs = sm_ClusterBytes(drv);
    udword pos = cache->f_ptr, left = cache->count;
    const ubyte* src = cache->p_buf;
    udword c = r->cluster;
    int added = 0;
    for (udword k = pos / cs; k > 0; k--) {
        if (!sm_IsDataCluster(drv, c)) return ERR_INCORRECT_FAT;
        udword next = sm_GetFAT(drv, c);
        added = next == LAST_CLUSTER;
        if (added) {
            ERR_CODE err = append_cluster(drv, c, &next);
            if (err != SM_OK) return err;
            /* A cluster the file skips over holds zeros. */
            if (k > 1) {
                err = smcSetCluster(drv, next, 0);
                if (err != SM_OK) return err;
            }
        }
        c = next;
    }
    while (left > 0) {
        if (!sm_IsDataCluster(drv, c)) return ERR_INCORRECT_FAT;
        udword off = pos % cs;
        udword k = cs - off < left ? cs - off : left;
        ERR_CODE err = added ? write_added(drv, c, off, src, k) : smcWriteCluster(drv, c, off, src, k);
        if (err != SM_OK) return err;
        src += k;
        left -= k;
        pos += k;
        if (left == 0) break;
        udword next = sm_GetFAT(drv, c);
        added = next == LAST_CLUSTER;
        if (added) {
            err = append_cluster(drv, c, &next);
            if (err != SM_OK) return err;
        }
        c = next;
    }
    cache->count = 0;
    cache->f_ptr = r->f_ptr;
    return locate_position(drv, r);
}

/* ---- Create and open ----------------------------------------------------- */

static int is_dot_name(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

/* A file that a listed create replaces in place: the old entry's place and
   name. */
typedef struct {
    int in_place; /* TRUE: the new entry goes over the old one */
    udword cluster;
    udword offset;
    ubyte name[11];
} replaced_file;

/* A file of one cluster can hand it on: the new file's first cluster,
   marked last as the FAT already holds it. */
static int hands_on_cluster(udword drv, const ubyte* e) {
    udword c = sm_EntryCluster(e);
    return sm_IsDataCluster(drv, c) && sm_GetFAT(drv, c) == LAST_CLUSTER;
}

/* What every create does first: the parent and the last name of the path,
   an existing file of that name removed (ALWAYS_CREATE) or, when
   `check_name`, refused, then a first cluster (marked last in the table in
   memory) and a record.

   With `p_replaced` (a listed create, which writes its entry at once), an
   existing file of one cluster is not removed: the new file takes over its
   cluster, and *p_replaced says where its entry lies, for the caller to
   write the new entry over it. The card's FAT then stays as it is, and one
   rewrite of the directory's block turns the old file into the new, empty
   one, where a removal and a create cost the FAT block and the directory's
   block two rewrites each. */
static ERR_CODE begin_create(const char* p_filename, udword fcreate_mode, int check_name, udword* p_drv, char* last,
                             sOPENED_LIST** p_rec, replaced_file* p_replaced) {
    udword drv;
    ERR_CODE err = sm_EnterDrive(p_filename, &drv);
    if (err != SM_OK) return err;
    F_HANDLE parent;
    err = sm_ResolveParent(drv, p_filename, &parent, last);
    if (err != SM_OK) return err;
    if (is_dot_name(last)) return ERR_INVALID_PARAM;
    ubyte e[DIR_ENTRY_SIZE];
    udword e_cluster = 0, e_offset = 0;
    err = check_name || fcreate_mode == ALWAYS_CREATE
              ? sm_FindEntryInDirectory(drv, FIND_FILE_NAME, parent, (uintptr_t)last, e, &e_cluster, &e_offset)
              : ERR_NOT_FOUND;
    if (err == SM_OK) {
        if (fcreate_mode != ALWAYS_CREATE) return ERR_FILE_EXIST;
        /* Replacing a directory would drop everything below it; replacing
           an open file would leave its records writing into free clusters. */
        if (e[11] & ATTRIB_DIR) return ERR_FILE_EXIST;
        if (sm_EntryCluster(e) != 0 && sm_IsFileOpened(drv, sm_EntryCluster(e))) return ERR_FILE_OPENED;
        if (p_replaced != NULL && hands_on_cluster(drv, e) && record_count(drv) < MAX_OPENED_RECORDS) {
            err = new_record(drv, sm_EntryCluster(e), parent, 0, OPEN_R | OPEN_W, 0, p_rec);
            if (err != SM_OK) return err;
            p_replaced->in_place = TRUE;
            p_replaced->cluster = e_cluster;
            p_replaced->offset = e_offset;
            sm_memcpy(p_replaced->name, e, sizeof p_replaced->name);
            *p_drv = drv;
            return SM_OK;
        }
        err = sm_RemoveFile(drv, parent, last);
        if (err != SM_OK) return err;
    } else if (err != ERR_NOT_FOUND) {
        return err;
    }
    if (record_count(drv) >= MAX_OPENED_RECORDS) return ERR_SYSTEM_PARAMETER;

    udword c;
    err = smcAllocCluster(drv, &c);
    if (err != SM_OK) return err;
    sm_SetFAT(drv, c, LAST_CLUSTER);
    err = new_record(drv, c, parent, 0, OPEN_R | OPEN_W, 0, p_rec);
    if (err != SM_OK) {
        sm_SetFAT(drv, c, UNUSED_CLUSTER);
        return err;
    }
    *p_drv = drv;
    return SM_OK;
}

/* What the entry of a file just created says: an empty file from cluster
   c, stamped now. */
static void new_file_stat(udword c, sFILE_STAT* st) {
    sm_memset(st, 0, sizeof(*st));
    st->attr = ATTRIB_FILE;
    st->cluster = c;
    sm_GetTime(&st->time);
}

/* The new file's entry over the replaced one's. The FAT owns the cluster
   already; a change of the table still in memory goes out first, as for
   any create. A write that fails leaves the old file whole, its cluster
   its own. */
static ERR_CODE create_in_place(udword drv, sOPENED_LIST* r, const replaced_file* old, F_HANDLE* p_handle) {
    ERR_CODE err = sm_FATUpdate(drv);
    if (err == SM_OK) {
        sFILE_STAT st;
        new_file_stat(r->cluster, &st);
        ubyte e[DIR_ENTRY_SIZE];
        sm_EncodeEntry(e, old->name, &st);
        err = sm_WriteEntry(drv, old->cluster, old->offset, e);
    }
    if (err != SM_OK) {
        release_record(drv, r);
        return err;
    }
    *p_handle = make_handle(drv, r);
    return SM_OK;
}

ERR_CODE smCreateFile(const char* p_filename, udword fcreate_mode, F_HANDLE* p_handle) {
    /* Checked before anything: a replaced file or a new record with no
       handle to give back could never be closed. */
    if (p_handle == NULL) return ERR_INVALID_PARAM;
    udword drv;
    char last[MAX_FILE_NAME_LEN + 1];
    sOPENED_LIST* r;
    replaced_file old;
    old.in_place = FALSE;
    ERR_CODE err = begin_create(p_filename, fcreate_mode, TRUE, &drv, last, &r, &old);
    if (err != SM_OK) return err;
    udword c = r->cluster;
    F_HANDLE parent = r->h_parent;
    if (old.in_place) return create_in_place(drv, r, &old, p_handle);
    /* The card's FAT owns the cluster before an entry names it: after a
       power loss in between, the card holds a lost cluster at worst, never
       an entry whose cluster a later file would be given as well. */
    err = sm_FATUpdate(drv);
    if (err == SM_OK) {
        sFILE_STAT st;
        new_file_stat(c, &st);
        err = sm_AddToDirEntry(drv, parent, last, NULL, &st, 0, 0, 0);
    }
    if (err != SM_OK) {
        release_record(drv, r);
        sm_SetFAT(drv, c, UNUSED_CLUSTER);
        sm_FATUpdate(drv);
        return err;
    }
    *p_handle = make_handle(drv, r);
    return SM_OK;
}

ERR_CODE sm_CreateFileUnlisted(const char* p_filename, udword fcreate_mode, F_HANDLE* p_handle) {
    if (p_handle == NULL) return ERR_INVALID_PARAM;
    udword drv;
    sOPENED_LIST* r;
    char last[MAX_FILE_NAME_LEN + 1];
    ERR_CODE err = begin_create(p_filename, fcreate_mode, FALSE, &drv, last, &r, NULL);
    if (err != SM_OK) return err;
    r->unlisted = TRUE;
    sm_cstrcpy(r->name, last);
    *p_handle = make_handle(drv, r);
    return SM_OK;
}

/* A file written elsewhere with no data has no cluster; one is given to it
   before writing, or its writes would land in the root directory. */
static ERR_CODE give_first_cluster(udword drv, F_HANDLE parent, const char* last, ubyte* e) {
    udword cl, off;
    ERR_CODE err = sm_FindEntryInDirectory(drv, FIND_FILE_NAME, parent, (uintptr_t)last, e, &cl, &off);
    if (err != SM_OK) return err;
    udword c;
    err = smcAllocCluster(drv, &c);
    if (err != SM_OK) return err;
    sm_SetFAT(drv, c, LAST_CLUSTER);
    e[26] = (ubyte)c;
    e[27] = (ubyte)(c >> 8);
    e[28] = e[29] = e[30] = e[31] = 0;
    err = sm_FATUpdate(drv); /* before the entry names it, as at create */
    if (err == SM_OK) err = sm_WriteEntry(drv, cl, off, e);
    if (err != SM_OK) sm_SetFAT(drv, c, UNUSED_CLUSTER);
    return err;
}

ERR_CODE smOpenFile(const char* p_filename, udword fopen_mode, F_HANDLE* p_handle) {
    if (p_handle == NULL) return ERR_INVALID_PARAM;
    udword drv;
    ERR_CODE err = sm_EnterDrive(p_filename, &drv);
    if (err != SM_OK) return err;
    F_HANDLE parent;
    char last[MAX_FILE_NAME_LEN + 1];
    err = sm_ResolveParent(drv, p_filename, &parent, last);
    if (err != SM_OK) return err;
    ubyte e[DIR_ENTRY_SIZE];
    err = sm_FindEntryInDirectory(drv, FIND_FILE_NAME, parent, (uintptr_t)last, e, NULL, NULL);
    if (err != SM_OK) return err;
    /* A directory opened as a file would be trimmed to its size at close. */
    if (e[11] & ATTRIB_DIR) return ERR_INVALID_PARAM;
    udword c = sm_EntryCluster(e);
    if (c == 0 && (fopen_mode & OPEN_W)) {
        err = give_first_cluster(drv, parent, last, e);
        if (err != SM_OK) return err;
        c = sm_EntryCluster(e);
    }
    udword size = c == 0 ? 0 : sm_EntrySize(e);
    if (c != 0 && !sm_IsDataCluster(drv, c)) return ERR_INCORRECT_FAT;
    udword id = 0;
    while (id < MAX_OPENED_FILE_NUM && find_record(drv, c, id) != NULL) id++;
    if (id == MAX_OPENED_FILE_NUM) return ERR_FILE_OPENED;
    sOPENED_LIST* r;
    err = new_record(drv, c, parent, size, fopen_mode, id, &r);
    if (err != SM_OK) return err;
    *p_handle = make_handle(drv, r);
    return SM_OK;
}

/* ---- Read and write ------------------------------------------------------ */

ERR_CODE smReadFile(F_HANDLE h_file, void* p_buf, udword count, udword* p_read_count) {
    if (p_read_count != NULL) *p_read_count = 0;
    if (p_buf == NULL) return ERR_INVALID_PARAM;
    udword drv;
    sOPENED_LIST* r;
    ERR_CODE err = enter_handle(h_file, &drv, &r);
    if (err != SM_OK) return err;
    ubyte* out = (ubyte*)p_buf;
    udword n = r->f_ptr < r->size ? r->size - r->f_ptr : 0;
    if (n > count) n = count;
    udword done = 0;
    const sCACHE* cache = &r->cache;
    udword c0 = cache->f_ptr, c1 = cache->f_ptr + cache->count;
    while (done < n && err == SM_OK) {
        udword left = n - done;
        if (cache->count > 0 && r->f_ptr >= c0 && r->f_ptr < c1) {
            udword k = c1 - r->f_ptr < left ? c1 - r->f_ptr : left;
            sm_memcpy(out + done, cache->p_buf + (r->f_ptr - c0), k);
            r->f_ptr += k;
            done += k;
            err = locate_position(drv, r);
            continue;
        }
        udword k = left;
        if (cache->count > 0 && r->f_ptr < c0 && c0 - r->f_ptr < k) k = c0 - r->f_ptr;
        err = card_read(drv, r, out + done, k);
        if (err == SM_OK) done += k;
    }
    if (p_read_count != NULL) *p_read_count = done;
    if (err != SM_OK) return err;
    return done < count ? ERR_EOF : SM_OK;
}

ERR_CODE smWriteFile(F_HANDLE h_file, const void* p_buf, udword count) {
    udword drv;
    sOPENED_LIST* r;
    ERR_CODE err = enter_handle(h_file, &drv, &r);
    if (err != SM_OK) return err;
    if (!(r->mode & OPEN_W)) return ERR_NOT_PERMITTED;
    if (p_buf == NULL) return ERR_INVALID_PARAM;
    if (count == 0) return SM_OK;
    sCACHE* cache = &r->cache;
    /* Cached bytes that do not end where this write starts go first; a
       failure is reported rather than dropping them silently. */
    if (cache->count > 0 && cache->f_ptr + cache->count != r->f_ptr) {
        err = sm_WriteCacheToDisk(drv, r);
        if (err != SM_OK) return err;
    }
#ifdef YX_WORKBENCH
    int through = count + cache->count >= s_cacheSize[drv];
#else
    int through = count + cache->count > s_cacheSize[drv];
#endif
    if (through) {
        err = sm_WriteCacheToDisk(drv, r);
        if (err != SM_OK) return err;
        err = sm_WriteToDisk(drv, r, (const ubyte*)p_buf, count);
        cache->f_ptr = r->f_ptr;
        return err;
    }
    if (cache->count == 0) cache->f_ptr = r->f_ptr;
    sm_memcpy(cache->p_buf + cache->count, p_buf, count);
    cache->count += count;
    udword cs = sm_ClusterBytes(drv);
    udword crossed = (r->f_ptr + count) / cs - r->f_ptr / cs;
    while (crossed-- > 0) step_cluster(drv, r);
    r->f_ptr += count;
    if (r->f_ptr > r->size) r->size = r->f_ptr;
    return SM_OK;
}

ERR_CODE smSeekFile(F_HANDLE h_file, udword seek_mode, dword offset, udword* p_old_offset) {
    udword drv;
    sOPENED_LIST* r;
    ERR_CODE err = enter_handle(h_file, &drv, &r);
    if (err != SM_OK) return err;
    long long pos;
    switch (seek_mode) {
    case FROM_BEGIN: pos = offset; break;
    case FROM_CURRENT: pos = (long long)r->f_ptr + offset; break;
    case FROM_END: pos = (long long)r->size + (offset > 0 ? 0 : offset); break;
    default: return ERR_INVALID_PARAM;
    }
    if (pos < 0) pos = 0;
    if (pos > (long long)r->size) pos = r->size;
    if (p_old_offset != NULL) *p_old_offset = r->f_ptr;
    r->f_ptr = (udword)pos;
    return locate_position(drv, r);
}

/* ---- Pre-allocation ------------------------------------------------------ */

/* Erases `count` sectors from `first` on: a block covered whole gets a new
   erased block; one covered in part keeps its other sectors. */
static ERR_CODE erase_sectors(udword drv, udword first, udword count) {
    const sDEV_INFO* dev = NULL;
    ERR_CODE err = smlGetDeviceInfo(drv, &dev);
    if (err != SM_OK) return err;
    udword spb = dev->SpB;
    ubyte* sec = smbAllocBuf();
    if (sec == NULL) return ERR_OUT_OF_MEMORY;
    udword s = first, end = first + count;
    while (s < end && err == SM_OK) {
        udword block = s / spb, b0 = block * spb;
        udword from = s - b0, to = end - b0 < spb ? end - b0 : spb;
        udword prev = 0;
        err = smlGetNewSpecifiedBlock(drv, block, &prev);
        for (udword k = 0; k < spb && err == SM_OK && prev != 0; k++) {
            if ((k >= from && k < to) || smlIsPhysSectorErased(drv, prev, k)) continue;
            err = smlReadPhysBlock(drv, prev, k * FAT_SECTOR, sec, FAT_SECTOR);
            if (err == ERR_ECC_CORRECTABLE) err = SM_OK;
            if (err == SM_OK) err = smlWriteBlock(drv, block, k * FAT_SECTOR, sec, FAT_SECTOR);
        }
        if (err == SM_OK && prev != 0) err = smlDiscardPhysBlock(drv, prev);
        s = b0 + to;
    }
    smbFreeBuf(sec);
    return err;
}

/* Longest run of free clusters from `from` on, capped at `want`. */
static udword free_run(udword drv, udword limit, udword want, udword* p_start) {
    udword best = 0, best_start = 0, run = 0;
    for (udword c = 2; c < limit; c++) {
        run = sm_GetFAT(drv, c) == UNUSED_CLUSTER ? run + 1 : 0;
        if (run > best) {
            best = run;
            best_start = c + 1 - run;
            if (best >= want) break;
        }
    }
    *p_start = best_start;
    return best;
}

ERR_CODE smFileExtend(F_HANDLE h_file, udword size) {
    udword drv;
    sOPENED_LIST* r;
    ERR_CODE err = enter_handle(h_file, &drv, &r);
    if (err != SM_OK) return err;
    /* Clusters added through a read-only handle would outlive its close,
       which never trims the chain: the card would hold a chain longer
       than its file. */
    if (!(r->mode & OPEN_W)) return ERR_NOT_PERMITTED;
    udword cs = sm_ClusterBytes(drv);
    udword have = (r->size + cs - 1) / cs;
    udword need = (udword)(((unsigned long long)r->size + size + cs - 1) / cs) - have;
    if (need == 0) return SM_OK;

    udword last = r->cluster;
    for (udword steps = 0;; steps++) {
        if (steps >= s_fatTableIndexCount[drv] || !sm_IsDataCluster(drv, last)) return ERR_INCORRECT_FAT;
        udword next = sm_GetFAT(drv, last);
        if (next == LAST_CLUSTER) break;
        last = next;
    }
    const sBPB* b = &s_smInfo[drv].pbr.bpb;
    udword limit = b->total_sectors / b->sectors_per_cluster;
    if (limit > s_fatTableIndexCount[drv]) limit = s_fatTableIndexCount[drv];
    udword spc = b->sectors_per_cluster;
    while (need > 0) {
        udword start;
        udword run = free_run(drv, limit, need, &start);
        if (run == 0) return ERR_NO_EMPTY_BLOCK;
        if (run > need) run = need;
        for (udword i = 0; i < run; i++) sm_SetFAT(drv, start + i, i + 1 < run ? start + i + 1 : LAST_CLUSTER);
        sm_SetFAT(drv, last, start);
        last = start + run - 1;
        need -= run;
        err = erase_sectors(drv, s_clusterStartSector[drv] + (start - 2) * spc, run * spc);
        if (err != SM_OK) return err;
    }
    return locate_position(drv, r);
}

/* ---- Close --------------------------------------------------------------- */

/* Keeps the clusters that hold `size` bytes (at least one) and frees the
   rest of the chain; gives the last cluster kept. */
static udword trim_chain(udword drv, udword first, udword size) {
    udword cs = sm_ClusterBytes(drv);
    udword keep = size == 0 ? 1 : (size + cs - 1) / cs;
    udword c = first;
    for (udword i = 1; i < keep; i++) {
        udword next = sm_GetFAT(drv, c);
        if (!sm_IsDataCluster(drv, next)) return c;
        c = next;
    }
    udword rest = sm_GetFAT(drv, c);
    sm_SetFAT(drv, c, LAST_CLUSTER);
    if (sm_IsDataCluster(drv, rest)) sm_FreeChain(drv, rest);
    return c;
}

/* Programs the erased sectors of the block that holds the file's end, so
   every sector of that block carries its address. An unmapped block (a
   file that never reached the card) has nothing to touch. */
static ERR_CODE touch_end(udword drv, udword last, udword size) {
    const sDEV_INFO* dev = NULL;
    ERR_CODE err = smlGetDeviceInfo(drv, &dev);
    if (err != SM_OK) return err;
    udword spc = s_smInfo[drv].pbr.bpb.sectors_per_cluster;
    udword sector = s_clusterStartSector[drv] + (last - 2) * spc + (size % sm_ClusterBytes(drv)) / FAT_SECTOR;
    err = smlTouchBlock(drv, sector / dev->SpB);
    return err == ERR_INVALID_BLOCK ? SM_OK : err;
}

/* Close of a written file: the FAT reaches the card before the entry's new
   size, so a cut in between leaves the old size over a sound chain rather
   than a size the chain cannot hold. A flush that fails is reported; the
   entry then records only the bytes that reached the card. */
static ERR_CODE close_written(udword drv, sOPENED_LIST* r) {
    udword c0 = r->cache.f_ptr, c1 = r->cache.f_ptr + r->cache.count;
    ERR_CODE flush_err = sm_WriteCacheToDisk(drv, r);
    if (flush_err != SM_OK) {
        if (c1 >= r->size && c0 < r->size) r->size = c0;
        r->cache.count = 0;
    }
    ubyte e[DIR_ENTRY_SIZE];
    udword cl, off;
    ERR_CODE err = sm_FindEntryInDirectory(drv, FIND_CLUSTER, r->h_parent, r->cluster, e, &cl, &off);
    if (err != SM_OK) return err;
    udword last = trim_chain(drv, r->cluster, r->size);
    ERR_CODE touch_err = touch_end(drv, last, r->size);
    err = sm_FATUpdate(drv);
    if (err != SM_OK) return err;
    sTIME now;
    sm_memset(&now, 0, sizeof(now));
    sm_GetTime(&now);
    sm_SetEntryTime(e, &now);
    e[28] = (ubyte)r->size;
    e[29] = (ubyte)(r->size >> 8);
    e[30] = (ubyte)(r->size >> 16);
    e[31] = (ubyte)(r->size >> 24);
    err = sm_WriteEntry(drv, cl, off, e);
    if (err != SM_OK) return err;
    return flush_err != SM_OK ? flush_err : touch_err;
}

/* The end of an unlisted file's writing: its cached bytes to the card and
   its chain trimmed to its size (in memory), and what its entry will say.
   A flush that fails gives the chain back to the free clusters, as nothing
   on the card names it. */
static ERR_CODE finish_unlisted(udword drv, sOPENED_LIST* r, sUNLISTED_FILE* f, ERR_CODE* p_touch_err) {
    ERR_CODE err = sm_WriteCacheToDisk(drv, r);
    if (err != SM_OK) {
        sm_FreeChain(drv, r->cluster);
        return err;
    }
    udword last = trim_chain(drv, r->cluster, r->size);
    *p_touch_err = touch_end(drv, last, r->size);
    sm_memset(f, 0, sizeof(*f));
    f->parent = r->h_parent;
    f->cluster = r->cluster;
    f->size = r->size;
    sm_GetTime(&f->time);
    sm_cstrcpy(f->name, r->name);
    return SM_OK;
}

/* Frees the chains of files [from, count), which no entry names. */
static void free_chains(udword drv, const sUNLISTED_FILE* files, udword from, udword count) {
    for (udword i = from; i < count; i++) sm_FreeChain(drv, files[i].cluster);
}

/* The FAT, then the entries, as the listing of sm_ListFiles. Until the FAT
   write-back begins nothing on the card names the chains; from then on a
   failed write may have left entries on the card, so the chains stay taken
   (lost chains are the worst that leaves), except those of the file whose
   entry was refused before anything was written and of the files after it. */
ERR_CODE sm_ListFiles(udword drv_no, const sUNLISTED_FILE* files, udword count, udword* p_listed) {
    *p_listed = 0;
    if (drv_no >= MAX_DRIVE) return ERR_INVALID_PARAM;
    if (count == 0) return SM_OK;
    sm_HoldBlockUpdates(drv_no);
    ERR_CODE err = sm_FATUpdate(drv_no);
    /* Files of one directory follow one another: it is read once for them
       (a file alone is searched for as usual, reading no more than that). */
    sDIR_IMAGE dir;
    int have_dir = FALSE;
    udword i = 0;
    for (; i < count && err == SM_OK; i++) {
        sFILE_STAT st;
        sm_memset(&st, 0, sizeof(st));
        st.attr = ATTRIB_FILE;
        st.cluster = files[i].cluster;
        st.size = files[i].size;
        st.time = files[i].time;
        if (have_dir && dir.dir != files[i].parent) {
            sm_FreeDirImage(&dir);
            have_dir = FALSE;
        }
        if (!have_dir && count > 1) have_dir = sm_ReadDirImage(drv_no, files[i].parent, &dir) == SM_OK;
        err = have_dir ? sm_AddEntryInImage(drv_no, &dir, files[i].name, &st) : ERR_NOT_FOUND;
        if (err == ERR_NOT_FOUND) {
            /* A tail, a directory to grow, or no image: the general way,
               after which the directory is read again. */
            if (have_dir) sm_FreeDirImage(&dir);
            have_dir = FALSE;
            err = sm_AddToDirEntry(drv_no, files[i].parent, files[i].name, NULL, &st, 0, 0, 0);
        }
    }
    if (have_dir) sm_FreeDirImage(&dir);
    ERR_CODE held = sm_ReleaseBlockUpdates(drv_no);
    if (err == ERR_FILE_EXIST || err == ERR_OUT_OF_ROOT_ENTRY) {
        /* File i - 1 was refused before anything of it was written. */
        free_chains(drv_no, files, i - 1, count);
        ERR_CODE freed = sm_FATUpdate(drv_no);
        if (held == SM_OK && freed == SM_OK) {
            *p_listed = i - 1;
            return err;
        }
        return held != SM_OK ? held : freed;
    }
    if (err == SM_OK) err = held;
    if (err == SM_OK) *p_listed = count;
    return err;
}

/* Close of an unlisted file: finished, then listed alone. */
static ERR_CODE close_unlisted(udword drv, sOPENED_LIST* r) {
    sUNLISTED_FILE f;
    ERR_CODE touch_err = SM_OK;
    ERR_CODE err = finish_unlisted(drv, r, &f, &touch_err);
    if (err != SM_OK) return err;
    udword listed = 0;
    err = sm_ListFiles(drv, &f, 1, &listed);
    return err != SM_OK ? err : touch_err;
}

/* The record of a file opened by sm_CreateFileUnlisted; any other handle
   is refused. */
static ERR_CODE enter_unlisted(F_HANDLE h, udword* p_drv, sOPENED_LIST** p_rec) {
    ERR_CODE err = enter_handle(h, p_drv, p_rec);
    if (err != SM_OK) return err;
    return (*p_rec)->unlisted ? SM_OK : ERR_INVALID_PARAM;
}

ERR_CODE sm_CloseUnlisted(F_HANDLE h_file, sUNLISTED_FILE* p_file) {
    udword drv;
    sOPENED_LIST* r;
    ERR_CODE err = enter_unlisted(h_file, &drv, &r);
    if (err != SM_OK) return err;
    ERR_CODE touch_err = SM_OK;
    err = finish_unlisted(drv, r, p_file, &touch_err);
    if (err == SM_OK && touch_err != SM_OK) {
        /* The file is not listed, so its chain is free again. */
        sm_FreeChain(drv, r->cluster);
        err = touch_err;
    }
    release_record(drv, r);
    return err;
}

ERR_CODE sm_AbandonFile(F_HANDLE h_file) {
    udword drv;
    sOPENED_LIST* r;
    ERR_CODE err = enter_unlisted(h_file, &drv, &r);
    if (err != SM_OK) return err;
    sm_FreeChain(drv, r->cluster);
    release_record(drv, r);
    return SM_OK;
}

ERR_CODE smCloseFile(F_HANDLE h_file) {
    udword drv;
    sOPENED_LIST* r;
    ERR_CODE err = enter_handle(h_file, &drv, &r);
    if (err != SM_OK) return err;
    if (r->unlisted) {
        err = close_unlisted(drv, r);
        release_record(drv, r);
        return err;
    }
    if ((r->mode & OPEN_W) && r->cluster != 0) {
        err = close_written(drv, r);
        /* Without its entry the record stays open, so the close can be
           tried again; every other outcome ends the record. */
        if (err == ERR_NOT_FOUND || err == ERR_INCORRECT_FAT) return err;
    }
    release_record(drv, r);
    return err;
}
