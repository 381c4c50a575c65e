// The one QApplication of a GUI test program, on the offscreen platform.
// It is kept for the whole run: destroying it among the static destructors
// would run after Qt's own statics are gone.
#pragma once

#include <QApplication>
#include <QtGlobal>

namespace yxtest {

inline QApplication& offscreen_app() {
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace yxtest
