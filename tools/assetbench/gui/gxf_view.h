// GXF builder (157): packs an ARM executable with a title and an optional
// 32 x 32 icon into a ".gxf" program file.
#pragma once

#include "gui/utility_view.h"
#include "gxf/gxf_icon.h"

class QLabel;
class QLineEdit;

namespace ab::gui {

class PicturePreview;

class GxfView : public UtilityView {
    Q_OBJECT
public:
    GxfView(Workbench& wb, QWidget* parent);

    void choose_executable();
    void choose_icon();
    void export_gxf();
    void new_job();
    bool open_paths(const QStringList& paths) override;
    bool takes_path(const QString& path) const override;

    const QString& executable_path() const { return axf_path_; }
    const QString& icon_path() const { return icon_path_; }
    const yx::GxfIcon& icon() const { return icon_; }

    // Paths longer than 56 bytes are shown as "..." and their last 56 bytes.
    static QString shown_path(const QString& path);

private:
    // Standard open dialog over a remembered folder. Returns false on
    // Cancel; otherwise `path` is the chosen file, or empty when it cannot
    // be read (the label then shows nothing).
    bool choose_file(const char* setting, const QString& filter, QLabel* label, QString& path);
    void take_file(const char* setting, QString chosen, QLabel* label, QString& path);
    void load_icon();
    static bool is_picture(const QString& path);
    void refresh_preview();

    QString axf_path_;
    QString icon_path_;
    yx::GxfIcon icon_;
    QLabel* axf_label_;
    QLabel* icon_label_;
    QLineEdit* title_;
    PicturePreview* preview_;
};

}  // namespace ab::gui
