#include "gui/packwright_window.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/desktop_app.h"

namespace pw {

PackwrightView::PackwrightView(QWidget* parent, MakerHooks hooks)
    : QWidget(parent), hooks_(std::move(hooks)) {
    setObjectName("dlg101");
    auto* layout = new QVBoxLayout(this);
    auto* fpk = new QPushButton("FPK", this);
    fpk->setObjectName("ctl1012");
    auto* yxt = new QPushButton("YXT", this);
    yxt->setObjectName("ctl1006");
    yxt->setVisible(false);  // the patch maker is not offered
    connect(fpk, &QPushButton::clicked, this, &PackwrightView::open_package_maker);
    connect(yxt, &QPushButton::clicked, this, &PackwrightView::open_patch_maker);
    layout->addWidget(fpk);
    layout->addWidget(yxt);
    layout->addStretch(1);
}

void PackwrightView::open_package_maker() { run_maker(yx::PackageVariant::Package); }
void PackwrightView::open_patch_maker() { run_maker(yx::PackageVariant::Patch); }

void PackwrightView::run_maker(yx::PackageVariant variant) {
    MakerDialog dialog(variant, this, hooks_);
    emit maker_opened(&dialog);
    if (!dialog.isVisible()) dialog.exec();
}

PackwrightWindow::PackwrightWindow(MakerHooks hooks) {
    setObjectName("PackwrightFrame");
    setWindowTitle("Packwright");
    view_ = new PackwrightView(this, std::move(hooks));
    setCentralWidget(view_);
    resize(320, 200);
}

int packwright_gui_main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Packwright");
    yx::desktop::prepare_application(app);
    PackwrightWindow window;
    window.show();
    return app.exec();
}

}  // namespace pw
