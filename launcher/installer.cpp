// Installing: the whole package is read and checked first (paths below the
// target, sizes inside the package, room on the card), so a refused one
// writes nothing. Then the journal yx:\yxinst.jnl names the package, each
// file is written under a scratch name in its folder and renamed over the
// old one, and the journal goes. A console switched off mid-install finds
// the journal at its next start and installs the package again, so no
// half-installed package stays; a file never shows half written under its
// own name.
#include "installer.h"

#include <stdio.h>
#include <string.h>

#include "card_file.h"
#include "package_plan.h"
#include "screen.h"
#include "yxlib.h"

namespace yxboot {

namespace {

const char kJournal[] = "yx:\\yxinst.jnl";
const char kScratchName[] = "yxinst.tmp";
const udword kSlack = 16 * 1024;  // a cluster's worth for each item, at most

struct Totals {
    udword bytes = 0, items = 0;
};

const char* count_item(const PackageItem& item, void* context) {
    auto* t = (Totals*)context;
    t->bytes += item.size + kSlack;
    ++t->items;
    return nullptr;
}

struct Writer {
    const uint8_t* data;
    Totals total;
    udword done = 0;
    const char* title;
};

bool folder_exists(const char* path) {
    YXFILEATTR attr;
    return YxFileAttr(path, &attr) == SM_OK;
}

void scratch_path(char* out, const char* path) {
    strcpy(out, path);
    char* slash = strrchr(out, '\\');
    strcpy(slash + 1, kScratchName);
}

const char* write_item(const PackageItem& item, void* context) {
    auto* w = (Writer*)context;
    screen_progress(w->title, item.path, w->total.bytes ? (int)((uint64_t)w->done * 1000 / w->total.bytes) : 0);
    w->done += item.size + kSlack;
    if (item.folder) {
        if (folder_exists(item.path) || YxDirCreate(item.path, 0) == SM_OK) return nullptr;
        return "A folder could not be made";
    }
    char scratch[kCardPathBytes + 16];
    scratch_path(scratch, item.path);
    YxFileRemove(scratch);
    F_HANDLE h;
    if (YxFileCreate(scratch, ALWAYS_CREATE, &h) != SM_OK) return "A file could not be made";
    ERR_CODE err = item.size ? YxFileWrite(h, w->data + item.offset, item.size) : SM_OK;
    if (YxFileClose(h) != SM_OK || err != SM_OK) {
        YxFileRemove(scratch);
        return "A file could not be written (is the card full?)";
    }
    YxFileRemove(item.path);
    if (YxFileRename(scratch, item.path) != SM_OK) return "A file could not be renamed";
    return nullptr;
}

bool journal_write(const char* path) {
    F_HANDLE h;
    YxFileRemove(kJournal);
    if (YxFileCreate(kJournal, ALWAYS_CREATE, &h) != SM_OK) return false;
    ERR_CODE err = YxFileWrite(h, path, (udword)strlen(path) + 1);
    return YxFileClose(h) == SM_OK && err == SM_OK;
}

// The checks before anything is written; null when the package may go on.
const char* check(const uint8_t* data, udword size, PackageInfo* info, size_t* entries) {
    const char* why = package_header(data, size, info, entries);
    Totals t;
    if (!why) why = package_walk(data, size, *info, *entries, count_item, &t);
    if (why) return why;
    if (info->patch && !folder_exists(info->target)) return "The package this patch is for is not installed";
    udword total = 0, used = 0, free_bytes = 0;
    if (YxVolumeInfo("yx:", &total, &used, &free_bytes) != SM_OK || free_bytes < t.bytes + kSlack)
        return "The card has no room for the package";
    return nullptr;
}

}  // namespace

bool install_package(const char* path) {
    udword size = 0;
    unsigned char* data = read_card_file(path, &size);
    if (!data) {
        screen_message("\xbc\xb3\xc4\xa1\xc7\xd2 \xbc\xf6 \xbe\xf8\xbd\xc0\xb4\xcf\xb4\xd9", "The package cannot be read", path);  // 설치할 수 없습니다
        return false;
    }
    PackageInfo info;
    size_t entries = 0;
    const char* why = check(data, size, &info, &entries);
    if (why) {
        screen_message("\xbc\xb3\xc4\xa1\xc7\xd2 \xbc\xf6 \xbe\xf8\xbd\xc0\xb4\xcf\xb4\xd9", why, path);
        yx_mem_func.free(data);
        return false;
    }
    char line1[120], line2[120];
    snprintf(line1, sizeof line1, "%s  %s %u.%u", info.title, info.app, info.major, info.minor);
    snprintf(line2, sizeof line2, "%s  %04u-%02u-%02u", info.maker, info.year, info.month, info.day);
    screen_message(info.patch ? "\xc6\xd0\xc4\xa1 / Patch" : "\xc6\xd0\xc5\xb0\xc1\xf6 / Package", line1, line2);
    Writer w{data, {}, 0, info.title};
    package_walk(data, size, info, entries, count_item, &w.total);
    bool ok = journal_write(path);
    if (ok && (why = package_walk(data, size, info, entries, write_item, &w)) != nullptr) ok = false;
    if (ok) {
        YxFileRemove(kJournal);
        screen_progress(info.title, "\xbf\xcf\xb7\xe1 / Installed", 1000);  // 완료
        printf("yxlaunch: installed %s below %s\n", path, info.target);
    } else {
        screen_message("\xbc\xb3\xc4\xa1 \xbd\xc7\xc6\xd0 / Install failed", why ? why : "The journal could not be written", path);
    }
    yx_mem_func.free(data);
    return ok;
}

void install_finish_interrupted(void) {
    udword size = 0;
    unsigned char* text = read_card_file(kJournal, &size);
    if (!text) return;
    char path[kCardPathBytes] = {};
    if (size > 0 && size <= sizeof path && text[size - 1] == 0) memcpy(path, text, size);
    yx_mem_func.free(text);
    printf("yxlaunch: an install was interrupted: %s\n", path[0] ? path : "(unknown package)");
    if (!path[0] || !install_package(path)) YxFileRemove(kJournal);
}

}  // namespace yxboot
