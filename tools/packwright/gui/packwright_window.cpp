/*
 * Shows a small frame whose view opens the maker dialogs, from a button or from a folder dropped
 * on it. All these ways in meet in run_maker, which creates the dialog with a copy of the view's
 * hooks, presets the folder if there is one and runs it modally. The view keeps nothing from a
 * maker after it closes, so each opening starts with a fresh form.
 */
#include "gui/packwright_window.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "desktop/dropped_paths.h"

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
    setAcceptDrops(true);
}

namespace {

// Returns an empty string when nothing in the data is a folder, which both event handlers use as
// their test for refusing.
QString first_folder(const QMimeData* data) {
    for (const QString& p : yx::desktop::dropped_paths(data))
        if (QFileInfo(p).isDir()) return p;
    return {};
}

}  // namespace

void PackwrightView::dragEnterEvent(QDragEnterEvent* event) {
    if (first_folder(event->mimeData()).isEmpty()) return event->ignore();
    event->acceptProposedAction();
}

void PackwrightView::dropEvent(QDropEvent* event) {
    const QString folder = first_folder(event->mimeData());
    if (folder.isEmpty()) return event->ignore();
    event->acceptProposedAction();
    open_package_maker_on(folder);
}

void PackwrightView::open_package_maker_on(const QString& folder) {
    run_maker(yx::PackageVariant::Package, folder);
}

void PackwrightView::open_package_maker() { run_maker(yx::PackageVariant::Package); }
void PackwrightView::open_patch_maker() { run_maker(yx::PackageVariant::Patch); }

void PackwrightView::run_maker(yx::PackageVariant variant, const QString& folder) {
    // The dialog lives on the stack, so the pointer sent with maker_opened is good only until this
    // function returns. The folder is set before the signal so that a listener already sees it.
    MakerDialog dialog(variant, this, hooks_);
    if (!folder.isEmpty()) dialog.set_source_folder(folder);
    emit maker_opened(&dialog);
    // A listener may have shown the dialog itself; exec is then skipped and the dialog is
    // destroyed on return.
    if (!dialog.isVisible()) dialog.exec();
}

PackwrightWindow::PackwrightWindow(MakerHooks hooks) {
    setObjectName("PackwrightFrame");
    setWindowTitle("Packwright");
    view_ = new PackwrightView(this, std::move(hooks));
    setCentralWidget(view_);
    build_menu();
    resize(320, 200);
}

void PackwrightWindow::build_menu() {
    QMenu* file = menuBar()->addMenu("파일(&F)");
    QAction* quit = file->addAction("종료(&X)");
    quit->setObjectName("cmdExit");
    quit->setShortcut(QKeySequence("Ctrl+Q"));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    QMenu* help = menuBar()->addMenu("도움말(&H)");
    QAction* about = help->addAction("Packwright 정보(&A)...");
    about->setObjectName("cmdAbout");
    about->setShortcut(QKeySequence(Qt::Key_F1));
    connect(about, &QAction::triggered, this, &PackwrightWindow::show_about);
}

void PackwrightWindow::show_about() {
    AboutDialog about(this);
    about.exec();
}

int packwright_gui_main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Packwright");
    yx::desktop::prepare_application(app);
    // Declared after app so that it is destroyed first: Qt widgets need a living QApplication.
    PackwrightWindow window;
    window.show();
    return app.exec();
}

}  // namespace pw
