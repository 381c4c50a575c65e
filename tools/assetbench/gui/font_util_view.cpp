/*
 * Collects the glyph sizes, count, name and output form for a raw bitmap font and hands them to
 * the font exporter. A source arrives through the import dialog or open_paths(), and both go
 * through take_source(), which shows the path and remembers its folder. The numbers stay as text
 * in the edits until export_font() reads and checks them. The output form and the ASCII flag live
 * in fields that the menu and check box merely mirror, so change them through set_form() and
 * toggle_ascii().
 */
#include "gui/font_util_view.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "font/font_export.h"
#include "gui/prompts.h"
#include "gui/same_name_dialog.h"
#include "gui/workbench_file_dialog.h"
#include "pathinfo/path_info.h"

namespace ab::gui {

namespace {

// The edits read as decimal numbers; anything else counts as 0.
int number_in(const QLineEdit* e) {
    bool ok = false;
    // Surrounding blanks are allowed, so " 16 " gives 16, while "16px" and an empty edit both give
    // 0.
    int v = e->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

// The object names set here are working keys, not just labels: edit() finds the four line edits by
// them. The widgets belong to the view, which deletes them with itself.
FontUtilView::FontUtilView(Workbench& wb, QWidget* parent) : UtilityView(wb, 131, parent) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Bitmap Font", this), 0, 0);
    path_label_ = new QLabel(this);
    path_label_->setObjectName("ctl1002");
    path_label_->setMinimumWidth(420);
    path_label_->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(path_label_, 0, 1, 1, 2);
    auto* import_button = new QPushButton("....", this);
    import_button->setObjectName("ctl1003");
    grid->addWidget(import_button, 0, 3);
    const struct {
        int number;
        const char* caption;
    } edits[] = {{1004, "자소 Width"}, {1006, "자소 Height"}, {1005, "자소의 수"}, {1007, "Export Name"}};
    // The edits take rows 1 to 4 in table order, which differs from number order; row ends at 5,
    // where the check box and Export button go.
    int row = 1;
    for (const auto& e : edits) {
        grid->addWidget(new QLabel(e.caption, this), row, 0);
        auto* line = new QLineEdit(this);
        line->setObjectName(QString("ctl%1").arg(e.number));
        grid->addWidget(line, row++, 1);
    }
    ascii_box_ = new QCheckBox("ASCII 코드", this);
    ascii_box_->setObjectName("ctl1017");
    grid->addWidget(ascii_box_, row, 1);
    auto* export_button = new QPushButton("Export", this);
    export_button->setObjectName("ctl1008");
    grid->addWidget(export_button, row, 3);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(4, 1);

    connect(import_button, &QPushButton::clicked, this, &FontUtilView::import_font);
    connect(export_button, &QPushButton::clicked, this, &FontUtilView::export_font);
    connect(ascii_box_, &QCheckBox::clicked, this, &FontUtilView::toggle_ascii);
}

QLineEdit* FontUtilView::edit(int number) const {
    // Gives null for a number that no line edit carries, and the callers use the result unchecked,
    // so the names in the constructor and the numbers used here must change together.
    return findChild<QLineEdit*>(QString("ctl%1").arg(number));
}

// Resets the source, the edits and the ASCII flag with its box, but leaves form_ as it is.
// setChecked() does not emit clicked, so toggle_ascii() does not run and flip the flag back.
void FontUtilView::first_showing() {
    source_.clear();
    for (int n : {1004, 1006, 1005}) edit(n)->setText("0");
    edit(1007)->clear();
    path_label_->clear();
    ascii_ = true;
    ascii_box_->setChecked(true);
}

void FontUtilView::fill_option_menu(QMenu* menu) {
    connect(add_menu_command(menu, this, 32777, "폰트 파일 열기"), &QAction::triggered, this,
            &FontUtilView::import_font);
    connect(add_menu_command(menu, this, 32779, "폰트 리소스 Export"), &QAction::triggered, this,
            &FontUtilView::export_font);
    menu->addSeparator();
    form_actions_.add_to(menu, this, 32811, "바이너리로 출력", 32812, "텍스트로 출력",
                         [this](yx::OutForm f) { set_form(f); });
    // New items start unchecked, so the current form has to be shown again once they exist.
    set_form(form_);
}

void FontUtilView::set_form(yx::OutForm form) {
    form_ = form;
    // Picking the item that is already checked makes Qt uncheck it; showing the form again here
    // puts the mark back.
    form_actions_.show(form);
}

void FontUtilView::toggle_ascii() {
    ascii_ = !ascii_;
    // The click has already flipped the box; setting it from the field keeps both equal even if
    // this is called without a click.
    ascii_box_->setChecked(ascii_);
}

void FontUtilView::import_font() {
    std::string remembered = wb_.settings.read("FontUtil", "opensrc");
    FileRequest r;
    r.folder = qs(remembered);
    r.filter = "폰트파일 (*.hft)|*.hft|폰트파일 (*.fnt)|*.fnt|모든파일 (*.*)|*.*||";
    r.must_exist = true;
    QString chosen = prompts().open_file(this, r);
    if (chosen.isEmpty()) return;
    take_source(chosen);
}

// The font source to export; its folder is remembered for the next import.
bool FontUtilView::take_source(const QString& chosen) {
    source_ = chosen;
    std::string path = ss(chosen);
    // A path refused here reaches neither the settings, the label nor the recent list.
    if (!usable_chosen_path(path)) return false;
    std::string folder = yx::folder_of(path);
    // The setting is written only when the folder differs by more than letter case.
    if (!yx::equals_ignore_case(folder, wb_.settings.read("FontUtil", "opensrc")))
        wb_.settings.write("FontUtil", "opensrc", folder);
    path_label_->setText(chosen);
    wb_.recent.add(path);
    return true;
}

// A raw font has no mark of its own: any one regular file is taken.
bool FontUtilView::takes_path(const QString& path) const { return yx::file_exists(ss(path)); }

bool FontUtilView::open_paths(const QStringList& paths) {
    // Only the first path is used; the others are ignored.
    return !paths.isEmpty() && take_source(paths.first());
}

// Runs in a fixed order: check the options, pick the target, settle a name clash, check the
// source, then export. Each early return leaves the disk output untouched.
void FontUtilView::export_font() {
    yx::font::FontExportOptions opt;
    opt.width = number_in(edit(1004));
    opt.height = number_in(edit(1006));
    opt.count = number_in(edit(1005));
    opt.export_name = ss(edit(1007)->text());
    opt.form = form_;
    opt.ascii = ascii_;
    yx::Outcome checked = yx::font::check_font_options(opt);
    if (!checked.ok()) {
        show_message(this, qs(checked.message), qs(checked.caption), MsgIcon::Error);
        if (checked.code == yx::font::kFontBadNumbers) edit(1004)->setFocus();
        return;
    }

    std::string remembered = wb_.settings.read("FontUtil", "saveexp");
    const char* filter = form_ == yx::OutForm::Binary ? "YX40 Font resource(*.gft)|*.gft||"
                                                       : "YX40 Font resource(*.txt)|*.txt||";
    WorkbenchFileDialog dialog(this, "YX40 폰트 파일", qs(remembered), filter, false);
    dialog.set_initial_name(qs(opt.export_name));
    if (!prompts().run_file_dialog(this, dialog)) return;
    std::string folder = ss(dialog.current_folder());
    // Adds a slash only where the folder lacks one: "/out" and "/out/" with "a.gft" both give
    // "/out/a.gft".
    std::string target = folder + (folder.empty() || folder.back() != '/' ? "/" : "") +
                         ss(dialog.result_names());
    if (yx::file_exists(target)) {
        int answer = prompts().same_name(this, qs(target),
                                         kSameNameAppend | kSameNameOverwrite | kSameNameCancel);
        // Answer 3 abandons the export and 1 appends; any other answer clears opt.append, so the
        // existing file is replaced.
        if (answer == 3) return;
        opt.append = answer == 1;
    }
    // take_source() does not look at the disk, so the source's existence is tested here, before
    // the exporter is called.
    if (!yx::file_exists(ss(source_))) {
        show_message(this, "폰트파일을 먼저 import해야 합니다", "오류", MsgIcon::Error);
        return;
    }
    // Saved before the export runs, so the new folder is remembered even when the export fails.
    if (dialog.folder_changed()) wb_.settings.write("FontUtil", "saveexp", folder);
    yx::Outcome done = yx::font::export_font(ss(source_), target, opt);
    if (done.ok()) show_message(this, qs(done.message), qs(done.caption), MsgIcon::Information);
    else show_message(this, qs(export_failure_text(done.message, target)), qs(done.caption), MsgIcon::Error);
}

AB_REGISTER_VIEW(131, FontUtilView);

}  // namespace ab::gui
