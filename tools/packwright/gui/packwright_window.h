// Packwright's frame and its form view (101): "FPK" opens the package
// maker; "YXT" is present but hidden, so the patch maker is built in full
// but not offered.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QWidget>

#include "desktop/about_box.h"
#include "gui/maker_dialog.h"

namespace pw {

class PackwrightView : public QWidget {
    Q_OBJECT
public:
    explicit PackwrightView(QWidget* parent = nullptr, MakerHooks hooks = standard_maker_hooks());

public slots:
    void open_package_maker();  // 1012
    void open_patch_maker();    // 1006

    // The package maker with this source folder already chosen.
    void open_package_maker_on(const QString& folder);

signals:
    // Emitted with each maker before it runs modally (tests drive it).
    void maker_opened(pw::MakerDialog* dialog);

protected:
    // A folder dropped on the window opens the package maker on it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void run_maker(yx::PackageVariant variant, const QString& folder = QString());
    MakerHooks hooks_;
};

// The about box: the program's icon, its name and version, "확인".
class AboutDialog : public yx::desktop::AboutBox {
public:
    explicit AboutDialog(QWidget* parent)
        : AboutBox(parent, "dlg100", "Packwright 정보", "Packwright 버전 1.0", QStyle::SP_DriveHDIcon) {}
};

class PackwrightWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PackwrightWindow(MakerHooks hooks = standard_maker_hooks());
    PackwrightView* view() const { return view_; }

public slots:
    void show_about();

private:
    void build_menu();
    PackwrightView* view_;
};

int packwright_gui_main(int argc, char** argv);

}  // namespace pw
