// Font utility (131): a raw bitmap font becomes a console font resource,
// a "gft " file or source text.
#pragma once

#include "export/out_file.h"
#include "gui/export_menu.h"
#include "gui/utility_view.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace ab::gui {

class FontUtilView : public UtilityView {
    Q_OBJECT
public:
    FontUtilView(Workbench& wb, QWidget* parent);

    void first_showing() override;
    bool open_paths(const QStringList& paths) override;
    bool takes_path(const QString& path) const override;
    void fill_option_menu(QMenu* menu) override;

    // Commands of the buttons and menu 132.
    void import_font();
    void export_font();
    void set_form(yx::OutForm form);
    void toggle_ascii();

    const QString& source_path() const { return source_; }
    yx::OutForm form() const { return form_; }
    bool ascii() const { return ascii_; }

private:
    QLineEdit* edit(int number) const;
    bool take_source(const QString& chosen);

    QString source_;
    yx::OutForm form_ = yx::OutForm::Text;
    bool ascii_ = true;
    QLabel* path_label_;
    QCheckBox* ascii_box_;
    OutputFormActions form_actions_;
};

}  // namespace ab::gui
