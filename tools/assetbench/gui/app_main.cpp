// The workbench window: started by assetbench without arguments.
#include <QApplication>

#include "desktop/desktop_app.h"
#include "gui/main_frame.h"

int assetbench_gui_main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Assetbench");
    yx::desktop::prepare_application(app);
    ab::gui::MainFrame frame;
    frame.showMaximized();
    return app.exec();
}
