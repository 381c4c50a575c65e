// The workbench window: started by assetbench without arguments.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include "gui/app_font.h"
#include "gui/main_frame.h"

namespace ab::gui {

void use_korean_font(QApplication& app) {
    for (const char* family : {"NanumGothic", "NanumBarunGothic", "Noto Sans CJK KR", "UnDotum"}) {
        if (QFontDatabase::hasFamily(family)) {
            QFont f(family);
            f.setPointSize(app.font().pointSize() > 0 ? app.font().pointSize() : 10);
            app.setFont(f);
            return;
        }
    }
}

}  // namespace ab::gui

int assetbench_gui_main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Assetbench");
    ab::gui::use_korean_font(app);
    ab::gui::MainFrame frame;
    frame.showMaximized();
    return app.exec();
}
