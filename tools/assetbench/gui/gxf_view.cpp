/*
 * Collects an executable, a title and an optional icon, checks them and hands them to
 * yx::write_gxf. Files come from dialogs or from open_paths, and both ways end in take_file, which
 * sets a path member and its label together. An icon path must then go through load_icon, so that
 * icon_ and the preview follow icon_path_. The export checks title, executable, icon and target in
 * that order and stops at the first failure.
 */
#include "gui/gxf_view.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <cstdio>

#include "export/outcome.h"
#include "fileio/same_file.h"
#include "gui/picture_image.h"
#include "gui/picture_preview.h"
#include "gui/prompts.h"
#include "gxf/gxf_builder.h"
#include "pathinfo/path_info.h"
#include "text/console_text.h"

namespace ab::gui {

namespace {

// Opening the file proves read access, which existence alone does not. The handle is closed at
// once, so the answer holds only for this moment.
bool readable(const std::string& path) {
    if (!yx::file_exists(path)) return false;  // folders open too, but hold no program
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

GxfView::GxfView(Workbench& wb, QWidget* parent) : UtilityView(wb, 157, parent) {
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Moves `row` on in its last addWidget, so each call fills the next grid row. The icon row's
    // numbers run the other way round: label 1049, button 1048.
    auto add_path_row = [&](const char* caption, int label_number, int button_number) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        auto* label = new QLabel(this);
        label->setObjectName(QString("ctl%1").arg(label_number));
        label->setMinimumWidth(420);
        label->setFrameShape(QFrame::StyledPanel);
        grid->addWidget(label, row, 1);
        auto* button = new QPushButton("....", this);
        button->setObjectName(QString("ctl%1").arg(button_number));
        grid->addWidget(button, row++, 2);
        return std::make_pair(label, button);
    };
    auto [axf_label, axf_button] = add_path_row("ARM Executable File", 1046, 1047);
    auto [icon_label, icon_button] = add_path_row("GXF ICON File", 1049, 1048);
    axf_label_ = axf_label;
    icon_label_ = icon_label;
    grid->addWidget(new QLabel("GXF Title", this), row, 0);
    title_ = new QLineEdit(this);
    title_->setObjectName("ctl1051");
    grid->addWidget(title_, row++, 1, 1, 2);

    auto* group = new QGroupBox("Preview", this);
    auto* group_layout = new QVBoxLayout(group);
    preview_ = new PicturePreview(group, true);
    preview_->setObjectName("ctl1050");
    preview_->setFixedSize(66, 66);
    group_layout->addWidget(preview_);
    // `row` is 3 from here on and no longer advances: the group spans rows 3 and 4, the two
    // buttons sit beside it in those rows, and row 5 takes the spare height.
    grid->addWidget(group, row, 0, 2, 1);
    auto* export_button = new QPushButton("Export", this);
    export_button->setObjectName("ctl1052");
    auto* new_button = new QPushButton("새 작업", this);
    new_button->setObjectName("ctl1053");
    grid->addWidget(export_button, row, 2);
    grid->addWidget(new_button, row + 1, 2);
    grid->setRowStretch(row + 2, 1);
    grid->setColumnStretch(3, 1);

    connect(axf_button, &QPushButton::clicked, this, &GxfView::choose_executable);
    connect(icon_button, &QPushButton::clicked, this, &GxfView::choose_icon);
    connect(export_button, &QPushButton::clicked, this, &GxfView::export_gxf);
    connect(new_button, &QPushButton::clicked, this, &GxfView::new_job);
    // No option menu here: the usual keys belong to the view.
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this, &GxfView::choose_executable);
    for (const QKeySequence& keys : {QKeySequence("Ctrl+E"), QKeySequence(QKeySequence::Save)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &GxfView::export_gxf);
}

QString GxfView::shown_path(const QString& path) {
    QByteArray bytes = path.toUtf8();
    // The limit counts UTF-8 bytes, not characters. With 60 bytes the cut falls at 4; if bytes 4
    // and 5 continue a character, it moves to 6 and 54 bytes follow the dots.
    if (bytes.size() <= 56) return path;
    // Keep whole characters: skip continuation bytes at the cut.
    int from = bytes.size() - 56;
    while (from < bytes.size() && (static_cast<unsigned char>(bytes[from]) & 0xC0) == 0x80) ++from;
    return "..." + QString::fromUtf8(bytes.mid(from));
}

bool GxfView::choose_file(const char* setting, const QString& filter, QLabel* label, QString& path) {
    FileRequest r;
    r.folder = qs(wb_.settings.read("GXFUtil", setting));
    r.filter = filter;
    r.must_exist = true;
    QString chosen = prompts().open_file(this, r);
    // Cancel leaves before take_file, so the earlier path and label stay as they were.
    if (chosen.isEmpty()) return false;
    take_file(setting, chosen, label, path);
    return true;
}

// A chosen file: its folder is remembered; one that cannot be read is
// refused and leaves the label empty.
void GxfView::take_file(const char* setting, QString chosen, QLabel* label, QString& path) {
    if (readable(ss(chosen))) {
        wb_.settings.write("GXFUtil", setting, yx::folder_of(ss(chosen)));
        wb_.recent.add(ss(chosen));
    } else {
        show_message(this, "파일을 찾을 수 없습니다", "오류", MsgIcon::Error);
        // `chosen` is this function's own copy. Emptying it makes the two assignments below wipe
        // an earlier choice too, so label and path never disagree.
        chosen.clear();
    }
    label->setText(shown_path(chosen));
    path = chosen;
}

void GxfView::choose_executable() {
    choose_file("axfpath", "AXF 파일 (*.axf)|*.axf|모든 파일 (*.*)|*.*||", axf_label_, axf_path_);
}

bool GxfView::takes_path(const QString& path) const { return yx::file_exists(ss(path)); }

// A dropped picture becomes the icon, any other file the executable.
bool GxfView::open_paths(const QStringList& paths) {
    // Files are taken in order and the last of each kind wins: a.axf, b.bmp, c.pcx leaves a.axf
    // and c.pcx. The result is true even when take_file refused them.
    for (const QString& p : paths) {
        if (is_picture(p)) {
            take_file("iconpath", p, icon_label_, icon_path_);
            load_icon();
        } else {
            take_file("axfpath", p, axf_label_, axf_path_);
        }
    }
    return !paths.isEmpty();
}

// Goes by the extension alone; whether the content is a usable picture shows only in load_icon.
bool GxfView::is_picture(const QString& path) {
    const std::string ext = yx::extension_of(ss(path));
    return yx::equals_ignore_case(ext, "bmp") || yx::equals_ignore_case(ext, "pcx");
}

void GxfView::choose_icon() {
    // Only Cancel returns here and keeps the loaded icon. A refused file still reaches load_icon,
    // which then clears the old picture.
    if (!choose_file("iconpath", "PCX 파일 (*.pcx)|*.pcx|BMP 파일 (*.bmp)|*.bmp||", icon_label_, icon_path_))
        return;
    load_icon();
}

void GxfView::load_icon() {
    // The previous icon goes; an unreadable choice leaves none.
    icon_.clear();
    if (icon_path_.isEmpty()) {
        refresh_preview();
        return;
    }
    if (icon_.load(ss(icon_path_))) {
        // A picture of the wrong size is reported but stays loaded and is previewed; export_gxf
        // checks the size again before writing.
        if (!icon_.is_32x32())
            show_message(this,
                         QString("GXF ICON 의 크기는 %1 x %2 이어야 합니다").arg(yx::kGxfIconSize).arg(yx::kGxfIconSize),
                         "경고", MsgIcon::Error);
    } else {
        show_message(this, qs(icon_.error_text()), "오류", MsgIcon::Error);
    }
    refresh_preview();
}

void GxfView::refresh_preview() {
    // Needs both a path and a loaded picture; otherwise an empty image replaces what was shown
    // before.
    if (icon_path_.toUtf8().size() >= 3 && icon_.loaded())
        preview_->set_image(picture_image(icon_.pixel_rows(), icon_.display_palette(), false));
    else
        preview_->set_image(QImage());
}

void GxfView::export_gxf() {
    // The trimmed title is both checked and written; the edit field keeps what the user typed.
    std::string title = yx::trim_blanks(ss(title_->text()));
    std::string error = yx::check_gxf_title(title);
    if (!error.empty()) {
        show_message(this, qs(error), "오류", MsgIcon::Error);
        title_->setFocus();
        return;
    }
    error = yx::check_gxf_executable(ss(axf_path_));
    if (!error.empty()) {
        show_message(this, qs(error), "오류", MsgIcon::Error);
        return;
    }
    bool with_icon = true;
    // Asks the disk again, so an icon file deleted since loading also leads to this question.
    // Answering yes then exports without an icon, even though icon_ still holds the picture.
    if (!yx::file_exists(ss(icon_path_))) {
        if (!ask_yes_no(this, "아이콘 파일을 등록하지 않았습니다.\n계속하시겠습니까?", "확인",
                        MsgIcon::Question, true))
            return;
        // Leaves icon_ alone; the flag alone makes the write_gxf call below pass a null icon.
        with_icon = false;
    } else if (!icon_.loaded()) {
        show_message(this, "아이콘 파일을 처리하는데 알 수 없는 오류가 있습니다", "오류");
        return;
    } else {
        error = yx::check_gxf_icon_size(icon_.width(), icon_.height());
        if (!error.empty()) {
            show_message(this, qs(error), "오류", MsgIcon::Error);
            return;
        }
    }

    FileRequest r;
    r.folder = qs(wb_.settings.read("GXFUtil", "savepath"));
    r.filter = "GXF 파일 (*.gxf)|*.gxf||";
    r.confirm_overwrite = true;
    QString chosen = prompts().save_file(this, r);
    if (chosen.isEmpty()) return;
    // The checks below use this path, not the one chosen in the dialog, because this is the one
    // written.
    std::string target = yx::gxf_target_path(ss(chosen));
    error = yx::check_gxf_name(target);
    if (!error.empty()) {
        show_message(this, qs(error), "오류", MsgIcon::Error);
        return;
    }
    // Writing over the executable or icon would destroy an input, and the dialog's overwrite
    // question does not tell the user that. An empty icon path is skipped.
    for (const QString& source : {axf_path_, icon_path_})
        if (!source.isEmpty() && yx::same_file(target, ss(source))) {
            show_message(this, qs(yx::msg_target_is_source(target)), "오류", MsgIcon::Error);
            return;
        }
    // Stored before writing, so the folder is remembered even when the export then fails.
    wb_.settings.write("GXFUtil", "savepath", yx::folder_of(target));
    // The pixels come from the picture in memory, not from a second read of the icon file. `rows`
    // must outlive the write_gxf call, which gets its address.
    yx::PixelRows rows = icon_.pixel_rows();
    // A target that cannot be created ends the export without a message.
    if (!yx::write_gxf(target, title, ss(axf_path_), with_icon ? &rows : nullptr)) return;
    show_message(this, "모두 끝났습니다", "확인", MsgIcon::Information);
}

// Clears the icon and its path before refresh_preview, which reads both. The folders remembered in
// the settings stay.
void GxfView::new_job() {
    icon_.clear();
    axf_path_.clear();
    icon_path_.clear();
    axf_label_->clear();
    icon_label_->clear();
    title_->clear();
    refresh_preview();
    update();
}

AB_REGISTER_VIEW(157, GxfView);

}  // namespace ab::gui
