// yxlaunch: the console's launcher. It mounts the card, finishes an
// interrupted install, lists the programs (GXF, FXE) and packages (FPK,
// YXT) of the card's folders and starts the one the key pad chooses: a
// program is placed in the program area and started as after a reset, a
// package is installed. yxarm's --boot and --install choose one directly.
//
// Where the list comes from: the root folder yx:\ and then each folder
// directly below it, in the order the card lists them; in each folder the
// files ending .GXF, .FXE, .FPK and .YXT in listing order.
#include <stdio.h>
#include <string.h>

#include "arm_launch.h"
#include "installer.h"
#include "program_image.h"
#include "screen.h"
#include "yxlib.h"

using namespace yxboot;

extern "C" char __yx_heap_end[];

namespace {

const int kMaxEntries = 48;
Entry s_entries[kMaxEntries];
YxArmImage image;  // the hand-over's plan
int s_count = 0;
uint8_t head[kInfoBytes];

const char kRefused[] = "\xbd\xc3\xc0\xdb\xc7\xd2 \xbc\xf6 \xbe\xf8\xbd\xc0\xb4\xcf\xb4\xd9";  // 시작할 수 없습니다

bool ends_with(const char* s, const char* ext) {
    size_t n = strlen(s), e = strlen(ext);
    if (n < e) return false;
    for (size_t i = 0; i < e; ++i) {
        char c = s[n - e + i];
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        if (c != ext[i]) return false;
    }
    return true;
}

bool kind_of(const char* path, EntryKind* kind) {
    if (ends_with(path, ".GXF")) *kind = EntryKind::Gxf;
    else if (ends_with(path, ".FXE")) *kind = EntryKind::Fxe;
    else if (ends_with(path, ".FPK")) *kind = EntryKind::Package;
    else if (ends_with(path, ".YXT")) *kind = EntryKind::Patch;
    else return false;
    return true;
}

// The first bytes of a file (title and icon).
size_t read_head(const char* path, uint8_t* out, size_t n) {
    F_HANDLE h;
    udword got = 0;
    if (YxFileOpen(path, OPEN_R, &h) != SM_OK) return 0;
    if (YxFileRead(h, out, (udword)n, &got) != SM_OK) got = 0;
    YxFileClose(h);
    return got;
}

void add_entry(const char* path, EntryKind kind) {
    if (s_count == kMaxEntries) return;
    Entry& e = s_entries[s_count];
    e = Entry{kind, {}, {}};
    snprintf(e.path, sizeof e.path, "%s", path);
    size_t got = read_head(path, head, sizeof head);
    const char* why = nullptr;
    if (kind == EntryKind::Gxf) why = read_gxf_info(head, got, &e.info);
    else if (kind == EntryKind::Fxe) why = read_fxe_info(head, got, &e.info);
    else if (got >= 85) snprintf(e.info.title, sizeof e.info.title, "%.63s", (const char*)head + 21);
    if (why) snprintf(e.info.title, sizeof e.info.title, "(%s)", why);
    ++s_count;
}

// Each name of `folder` (a card path ending in a backslash): files of the
// four kinds are listed; with `descend` each sub-folder is scanned once.
void scan(const char* folder, bool descend) {
    udword n = 0;
    if (YxDirEnumNum(folder, &n) != SM_OK) return;
    for (udword i = 0; i < n; ++i) {
        YXDIRENTRY name;
        udword listed = 0;
        if (YxDirEnumList(folder, i, 1, &name, &listed) != SM_OK || listed != 1) break;
        const char* s = (const char*)name.name;
        if (!strcmp(s, ".") || !strcmp(s, "..")) continue;
        char path[80];
        snprintf(path, sizeof path, "%s%s", folder, s);
        EntryKind kind;
        YXFILEATTR attr;
        if (YxFileAttr(path, &attr) != SM_OK) continue;
        if (attr.attr & ATTRIB_DIR) {
            if (descend) {
                strcat(path, "\\");
                scan(path, false);
            }
        } else if (kind_of(path, &kind)) {
            add_entry(path, kind);
        }
    }
}

// Reads the whole program file to the top of the program area, where it
// waits for the hand-over; null with the message set when it cannot.
uint8_t* stage(const char* path, udword* size, const char** why) {
    F_HANDLE h;
    udword got = 0;
    if (YxFileGetSize(path, size) != SM_OK || YxFileOpen(path, OPEN_R, &h) != SM_OK) {
        *why = "The file cannot be read";
        return nullptr;
    }
    uint32_t top = yxarm_program_area_end();
    uint32_t at = (top - *size) & ~1023u;
    if (*size > top || at <= (uint32_t)(uintptr_t)__yx_heap_end) {
        YxFileClose(h);
        *why = "The program is too large to load";
        return nullptr;
    }
    auto* buf = (uint8_t*)(uintptr_t)at;
    bool ok = YxFileRead(h, buf, *size, &got) == SM_OK && got == *size;
    YxFileClose(h);
    if (!ok) *why = "The file cannot be read";
    return ok ? buf : nullptr;
}

// Loads the program and starts it; returns only when it was refused.
void start_program(const char* path, EntryKind kind, bool come_back) {
    udword size = 0;
    const char* why = nullptr;
    uint8_t* file = stage(path, &size, &why);
    ProgramArea area{yxarm_program_area_start(), yxarm_program_area_end()};
    LoadPlan plan;
    if (file) {
        uint32_t at = (uint32_t)(uintptr_t)file;
        why = kind == EntryKind::Gxf ? plan_gxf(file, size, at, area, &plan) : plan_fxe(file, size, at, area, &plan);
    }
    if (why) {
        screen_message(kRefused, why, path);
        return;
    }
    printf("yxlaunch: starting %s\n", path);
    image.entry = plan.entry;
    image.copies = plan.copies;
    for (int i = 0; i < plan.copies; ++i) image.copy[i] = {plan.copy[i].dst, plan.copy[i].src, plan.copy[i].len};
    LoadZero zero[kMaxCopies + 1];
    image.zeros = plan_zero_fills(plan, area, zero);
    for (int i = 0; i < image.zeros; ++i) image.zero[i] = {zero[i].dst, zero[i].len};
    fflush(stdout);
    yxarm_start_image(image, come_back);
}

void choose(const Entry& e) {
    if (e.kind == EntryKind::Package || e.kind == EntryKind::Patch) install_package(e.path);
    else start_program(e.path, e.kind, true);
}

// The list: UP and DOWN move, ENTER (or START) chooses.
void run_list(void) {
    int chosen = 0, held = 0;
    bool redraw = true;
    for (;;) {
        if (redraw) screen_list(s_entries, s_count, chosen);
        redraw = false;
        int keys = YxKeyGet(), pressed = keys & ~held;
        held = keys;
        if (pressed & YXC_VK_DOWN && chosen + 1 < s_count) ++chosen, redraw = true;
        if (pressed & YXC_VK_UP && chosen > 0) --chosen, redraw = true;
        if (pressed & (YXC_VK_ENTER | YXC_VK_START) && s_count) {
            choose(s_entries[chosen]);
            YxThreadSleep(60);  // the message stays a moment
            redraw = true;
        }
        YxThreadSleep(2);
    }
}

}  // namespace

void YxMain(void* arg) {
    (void)arg;
    setvbuf(stdout, nullptr, _IONBF, 0);  // messages show as they come
    if (YxFatInit() != SM_OK) {
        printf("yxlaunch: no card, or the card cannot be read\n");
        return;
    }
    screen_open();
    install_finish_interrupted();
    const char* install = yxarm_install_request();
    const char* boot = yxarm_boot_request();
    if (install[0]) {
        yxarm_launcher_status(install_package(install) ? 0 : 1);
        return;
    }
    if (boot[0]) {
        EntryKind kind;
        if (!kind_of(boot, &kind) || (kind != EntryKind::Gxf && kind != EntryKind::Fxe))
            screen_message(kRefused, "Not a GXF or FXE file", boot);
        else start_program(boot, kind, false);
        yxarm_launcher_status(1);
        return;
    }
    scan("yx:\\", true);
    run_list();
}
