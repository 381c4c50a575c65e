/*
 * Builds the package maker window and runs its two jobs, making a package file and reading one.
 * Making checks the fields into a package header, packs the chosen source folder, and only then
 * asks where to save; reading asks for a file and leaves the fields as they are. Both end by
 * showing the listing and then reporting problems. The source folder comes from the button or from
 * a drop and is kept between runs, while the package object lives for one run only. File choosers
 * and messages go through replaceable hooks, so the dialog's logic does not depend on real pop-up
 * windows.
 */
#include "gui/maker_dialog.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/dropped_paths.h"

namespace pw {

namespace {

// Gives widgets stable object names from their control numbers, for example 1012 becomes
// "ctl1012", so they can be found by name.
QString control_name(int number) { return QStringLiteral("ctl%1").arg(number); }

std::string bytes_of(const QLineEdit* edit) { return edit->text().toUtf8().toStdString(); }

QString save_filter(yx::PackageVariant v) {
    return v == yx::PackageVariant::Patch ? "YX40 patch file (*.yxt)"
                                          : "YX40 free package file (*.fpk)";
}

QString open_filter(yx::PackageVariant v) {
    return v == yx::PackageVariant::Patch ? "YX40 patch file (*.yxt)"
                                          : "YX40 fre package file (*.fpk)";
}

}  // namespace

// The hooks that open real Qt dialogs. The choosers return an empty string on cancel, which the
// callers take as "do nothing".
MakerHooks standard_maker_hooks() {
    MakerHooks h;
    h.choose_folder = [](QWidget* parent, const QString& title) {
        return QFileDialog::getExistingDirectory(parent, title, QString(),
                                                 QFileDialog::ShowDirsOnly);
    };
    // The dialog appends the filter's extension to a name typed without
    // one, so it also asks before replacing that file.
    h.choose_save = [](QWidget* parent, const QString& filter) {
        QFileDialog dialog(parent, QString(), QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Cuts the extension out of the filter text: "YX40 patch file (*.yxt)" gives "yxt)" after
        // "*." and "yxt" before ")". A filter passed here must keep that "(*.ext)" shape.
        dialog.setDefaultSuffix(filter.section("*.", 1).section(')', 0, 0));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    h.choose_open = [](QWidget* parent, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    };
    h.message = [](QWidget* parent, const QString& caption, const QString& text) {
        QMessageBox::warning(parent, caption, text);
    };
    return h;
}

// The variant fixes the window name, labels, default target and file type for the dialog's whole
// life. Widgets belong to the dialog through Qt parenting, so nothing here is deleted by hand.
MakerDialog::MakerDialog(yx::PackageVariant variant, QWidget* parent, MakerHooks hooks)
    : QDialog(parent), variant_(variant), hooks_(std::move(hooks)) {
    const bool patch = variant == yx::PackageVariant::Patch;
    const yx::PackageVariantInfo& info = yx::package_variant_info(variant);
    setObjectName(patch ? "dlg130" : "dlg131");
    setWindowTitle(patch ? "YXT maker" : "FPK maker");

    auto* form = new QFormLayout;
    app_name_ = add_edit(1012, 8);
    form->addRow("app. name", app_name_);
    auto* version = new QHBoxLayout;
    major_ = add_edit(1000);
    minor_ = add_edit(1001);
    version->addWidget(major_);
    version->addWidget(minor_);
    form->addRow("version", version);
    title_ = add_edit(1002, 63);
    form->addRow("title", title_);
    maker_ = add_edit(patch ? 1003 : 1013, 31);
    form->addRow(info.maker_label, maker_);
    auto* date = new QHBoxLayout;
    year_ = add_edit(1006);
    month_ = add_edit(1007);
    day_ = add_edit(1008);
    date->addWidget(year_);
    date->addWidget(month_);
    date->addWidget(day_);
    form->addRow("date", date);
    target_ = add_edit(1010);
    target_->setText(info.default_target);
    form->addRow("target path", target_);
    // take_integer refuses an empty field, so the number fields start with text that parses.
    for (QLineEdit* number : {major_, minor_, year_, month_, day_}) number->setText("0");

    listing_ = new QPlainTextEdit(this);
    listing_->setObjectName(control_name(1011));
    listing_->setReadOnly(true);
    listing_->setLineWrapMode(QPlainTextEdit::NoWrap);

    // The source folder is remembered from "select folder..."; shown here
    // so the user sees what "make" will pack.
    folder_label_ = new QLabel("(소스 폴더를 선택하지 않았습니다)", this);
    folder_label_->setObjectName("sourceFolder");
    folder_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow("source folder", folder_label_);
    setAcceptDrops(true);

    auto* buttons = new QHBoxLayout;
    // `slot` is generic because the buttons connect to members of different classes: MakerDialog's
    // own and QDialog::accept.
    auto add_button = [&](int number, const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(control_name(number));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line
        // edit would then press one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    add_button(1004, "select folder...", &MakerDialog::select_folder);
    add_button(1005, QString("make %1 file...").arg(info.short_name), &MakerDialog::make_file);
    add_button(1009, QString("read %1 file...").arg(info.short_name), &MakerDialog::read_file);
    add_button(1, "close", &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // The stretch of 1 gives the listing the extra height when the window grows.
    layout->addWidget(listing_, 1);
    layout->addLayout(buttons);
    resize(560, 480);
}

QLineEdit* MakerDialog::add_edit(int control, int max_length) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(control_name(control));
    // The limit counts QString characters, while bytes_of yields UTF-8, where a Hangul syllable
    // takes three bytes. A field within its limit can therefore still be longer in bytes, and
    // take_header checks the finished header separately. With no limit given, Qt's default stays.
    if (max_length > 0) edit->setMaxLength(max_length);
    return edit;
}

QString MakerDialog::listing_text() const { return listing_->toPlainText(); }

void MakerDialog::select_folder() {
    QString folder = hooks_.choose_folder(this, "소스 폴더 선택");
    // Cancelling keeps the folder chosen before.
    if (!folder.isEmpty()) set_source_folder(folder);
}

// Used by both the button and the drop, so the stored path and the label shown to the user stay in
// step.
void MakerDialog::set_source_folder(const QString& folder) {
    source_folder_ = folder;
    folder_label_->setText(folder);
}

QString MakerDialog::with_extension(const QString& target) const {
    const QString ext = yx::package_variant_info(variant_).extension;
    // Only the part after the last dot counts, in any letter case. With extension "fpk",
    // "GAME.FPK" stays as it is and "game.v2" becomes "game.v2.fpk".
    if (QFileInfo(target).suffix().compare(ext, Qt::CaseInsensitive) == 0) return target;
    return target + "." + ext;
}

// A folder dragged from a file manager becomes the source folder.
void MakerDialog::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only if the drag was accepted here, so this test has to agree with the
    // one in dropEvent.
    for (const QString& p : yx::desktop::dropped_paths(event->mimeData()))
        if (QFileInfo(p).isDir()) return event->acceptProposedAction();
    event->ignore();
}

void MakerDialog::dropEvent(QDropEvent* event) {
    // The first folder in the drag wins; plain files before it are passed over and later folders
    // are ignored.
    for (const QString& p : yx::desktop::dropped_paths(event->mimeData()))
        if (QFileInfo(p).isDir()) {
            event->acceptProposedAction();
            set_source_folder(p);
            return;
        }
    event->ignore();
}

// The integer fields, as the dialog's data exchange checks them.
bool MakerDialog::take_integer(QLineEdit* edit, long long& value) {
    bool ok = false;
    value = edit->text().trimmed().toLongLong(&ok);
    // toLongLong clears `ok` for empty or non-numeric text. 3000000000 parses but exceeds
    // INT32_MAX (2147483647), so it gets the same message.
    if (ok && value >= INT32_MIN && value <= INT32_MAX) return true;
    hooks_.message(this, "Packwright", "정수를 입력하십시오.");
    // Puts the cursor on the refused field with its text selected, so typing replaces it.
    edit->setFocus();
    edit->selectAll();
    return false;
}

// Fills `h` and returns true only if all checks pass; on false the user has already been told why.
// `h` may be partly filled by then, so the caller must drop it.
bool MakerDialog::take_header(yx::PackageHeader& h) {
    long long major, minor, year, month, day;
    // The chain stops at the first bad field, so the user gets one message at a time. The
    // variables start without values and are read only after all five calls succeed.
    if (!take_integer(major_, major) || !take_integer(minor_, minor) ||
        !take_integer(year_, year) || !take_integer(month_, month) || !take_integer(day_, day))
        return false;
    // Out of range is refused, not cut to the fields' bits.
    const std::string bad_numbers = yx::check_package_numbers(major, minor, year, month, day);
    if (!bad_numbers.empty()) {
        hooks_.message(this, "오류", QString::fromStdString(bad_numbers));
        return false;
    }
    h.app_name = bytes_of(app_name_);
    h.version_major = static_cast<std::uint16_t>(major);
    h.version_minor = static_cast<std::uint16_t>(minor);
    h.title = bytes_of(title_);
    h.maker = bytes_of(maker_);
    h.year = static_cast<std::uint16_t>(year);
    h.month = static_cast<std::uint8_t>(month);
    h.day = static_cast<std::uint8_t>(day);
    h.target_path = bytes_of(target_);
    std::string bad = yx::check_package_header(h);
    if (bad.empty()) return true;
    hooks_.message(this, "오류", QString::fromStdString(bad));
    return false;
}

void MakerDialog::make_file() {
    yx::Package package(variant_);
    if (!take_header(package.header)) return;
    // Without a chosen folder there is nothing to walk.
    if (source_folder_.isEmpty()) {
        hooks_.message(this, "오류", "소스 폴더를 먼저 선택하십시오");
        return;
    }
    // Building comes before the save dialog, so a folder that cannot be packed never leads to a
    // question about a file name. The listing is still shown, followed by the reason.
    if (package.build(source_folder_.toStdString()) != yx::kPackageOk) {
        show_listing(package);
        report(package);
        return;
    }
    QString target = hooks_.choose_save(this, save_filter(variant_));
    if (target.isEmpty()) return;
    target = with_extension(target);
    package.write(target.toStdString());
    // The outcome of the write is not tested here; report looks at package.result() and tells the
    // user of a failure.
    show_listing(package);
    report(package);
}

void MakerDialog::read_file() {
    QString path = hooks_.choose_open(this, open_filter(variant_));
    if (path.isEmpty()) return;
    yx::Package package(variant_);
    package.read(path.toStdString(), false);
    // Shown whatever the read returned, so the new listing replaces the old one even when the file
    // was refused.
    show_listing(package);
    report(package);
}

void MakerDialog::show_listing(const yx::Package& package) {
    QString text = QString::fromUtf8(package.listing());
    text.replace("\r\n", "\n");
    listing_->setPlainText(text);
}

// Failures are shown after the listing: which item, why, and the code.
void MakerDialog::report(const yx::Package& package) {
    // All skipped links go into one message, shown even after a success. A failure adds a second
    // message after it.
    if (!package.skipped_links().empty()) {
        QStringList links;
        for (const yx::SkippedLink& l : package.skipped_links())
            links << QString::fromStdString(yx::skipped_link_text(l));
        hooks_.message(this, "확인", links.join("\n"));
    }
    if (package.result() != yx::kPackageOk)
        hooks_.message(this, "오류", QString::fromStdString(package.failure_text()));
}

}  // namespace pw
