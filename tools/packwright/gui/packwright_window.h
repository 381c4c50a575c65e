// Packwright's frame and its form view (101): "FPK" opens the package
// maker; "YXT" is present but hidden, so the patch maker is built in full
// but not offered.
#pragma once

#include <QMainWindow>
#include <QWidget>

#include "gui/maker_dialog.h"

namespace pw {

class PackwrightView : public QWidget {
    Q_OBJECT
public:
    explicit PackwrightView(QWidget* parent = nullptr, MakerHooks hooks = standard_maker_hooks());

public slots:
    void open_package_maker();  // 1012
    void open_patch_maker();    // 1006

signals:
    // Emitted with each maker before it runs modally (tests drive it).
    void maker_opened(pw::MakerDialog* dialog);

private:
    void run_maker(yx::PackageVariant variant);
    MakerHooks hooks_;
};

class PackwrightWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PackwrightWindow(MakerHooks hooks = standard_maker_hooks());
    PackwrightView* view() const { return view_; }

private:
    PackwrightView* view_;
};

int packwright_gui_main(int argc, char** argv);

}  // namespace pw
