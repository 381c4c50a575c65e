// Stampwright's main window, dialog 102 "Stampwright - YX40", and its
// about box (dialog 100).
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>

#include "desktop/about_box.h"
#include "fxe/fxe_builder.h"
#include "settings/settings_store.h"

class QLineEdit;
class QPushButton;

namespace sw {

// The file dialogs and message boxes the window opens; tests replace them.
struct StampwrightHooks {
    // An existing file, starting in folder; "" when cancelled.
    std::function<QString(QWidget*, const QString& folder, const QString& filter)> choose_file;
    // A target that may not exist yet (default extension "fxe"); "" when cancelled.
    std::function<QString(QWidget*, const QString& folder, const QString& filter)> choose_target;
    std::function<void(QWidget*, const QString& caption, const QString& text)> message;
    // A Yes/No question; true for Yes.
    std::function<bool(QWidget*, const QString& caption, const QString& text)> ask;
};
StampwrightHooks standard_stampwright_hooks();

// Area 1009: the loaded icon stretched over it through its palette.
class IconPreview : public QWidget {
public:
    explicit IconPreview(QWidget* parent);
    void set_picture(const QImage& picture);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
};

class AboutDialog : public yx::desktop::AboutBox {
public:
    explicit AboutDialog(QWidget* parent)
        : AboutBox(parent, "dlg100", "Stampwright 정보", "Stampwright 버전 1.0", QStyle::SP_ComputerIcon) {}
};

class StampwrightDialog : public QDialog {
    Q_OBJECT
public:
    explicit StampwrightDialog(QWidget* parent = nullptr,
                               StampwrightHooks hooks = standard_stampwright_hooks());

    const yx::FxeIcon& icon() const { return icon_; }
    IconPreview* preview() const { return preview_; }

public slots:
    void choose_image();  // 1001
    void choose_icon();   // 1003
    void new_fxe();       // 1007
    void export_fxe();    // 1008
    void show_about();    // system menu command 16

private:
    QLineEdit* add_edit(int control);
    QPushButton* add_button(int control, const QString& text);
    void refuse(const yx::FxeProblem& problem);
    void drop_icon();
    QImage icon_picture() const;
    std::string folder_setting(const char* value) const;

    StampwrightHooks hooks_;
    yx::SettingsStore settings_;
    yx::FxeIcon icon_;
    QLineEdit* image_path_;
    QLineEdit* icon_path_;
    QLineEdit* title_;
    QLineEdit* author_;
    QLineEdit* reserved_;
    QPushButton* image_button_;
    QPushButton* icon_button_;
    IconPreview* preview_;
};

int stampwright_gui_main(int argc, char** argv);

}  // namespace sw
