/*
 * Holds one shared set of function hooks through which modal questions are put, and fills it with
 * functions that show Qt dialogs. Callers go through prompts() or the shorthands show_message and
 * ask_yes_no, so replacing a hook redirects later questions. Each dialog lives on the stack of its
 * hook, and its answer is read before it is destroyed.
 */
#include "gui/prompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "gui/medium_dialog.h"
#include "gui/same_name_dialog.h"
#include "gui/workbench_file_dialog.h"
#include "desktop/name_filters.h"
#include "launch/detached_start.h"

namespace ab::gui {

namespace {

MsgAnswer real_message(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                       MsgButtons buttons) {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
        case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    if (buttons == MsgButtons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return MsgAnswer::Ok;
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Sets which button Enter presses; both Yes/No variants offer the same two buttons.
    box.setDefaultButton(buttons == MsgButtons::YesNoDefaultNo ? QMessageBox::No : QMessageBox::Yes);
    // Any result other than Yes, including closing the box, counts as No.
    return box.exec() == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

// Shared setup for open and save; the callers add the accept mode and file mode afterwards.
void setup_file_dialog(QFileDialog& d, const FileRequest& r) {
    d.setWindowTitle(r.title);
    d.setDirectory(r.folder);
    d.setNameFilters(yx::desktop::qt_name_filters(r.filter));
    d.setDefaultSuffix(r.default_suffix);
    d.setOption(QFileDialog::ReadOnly, false);
    d.setOption(QFileDialog::DontUseNativeDialog, true);
}

QString real_open(QWidget* parent, const FileRequest& r) {
    QFileDialog d(parent);
    setup_file_dialog(d, r);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile lets the user type a name that does not exist yet.
    d.setFileMode(r.must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().first();
}

QString real_save(QWidget* parent, const FileRequest& r) {
    QFileDialog d(parent);
    setup_file_dialog(d, r);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    // The Qt option is negative, so the request flag is inverted.
    d.setOption(QFileDialog::DontConfirmOverwrite, !r.confirm_overwrite);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().first();
}

QString real_folder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

Prompts real_prompts() {
    Prompts p;
    p.message = real_message;
    // The exec result can be ignored because the dialog holds a valid mode however it ends.
    p.choose_medium = [](QWidget* parent) {
        MediumDialog d(parent);
        d.exec();
        return d.medium();
    };
    // The parent is unused here, as the dialog was already built by the caller.
    p.run_file_dialog = [](QWidget*, WorkbenchFileDialog& d) { return d.exec() == QDialog::Accepted; };
    p.open_file = real_open;
    p.save_file = real_save;
    p.choose_folder = real_folder;
    p.same_name = [](QWidget* parent, const QString& path, int buttons) {
        SameNameDialog d(parent, path, buttons);
        d.exec();
        return d.answer();
    };
    p.start_helper = [] { yx::start_detached_from_path("j_set_ip"); };
    return p;
}

}  // namespace

// The hooks are built on the first call, and each call returns the same object, so changes to it
// persist until reset_prompts.
Prompts& prompts() {
    static Prompts p = real_prompts();
    return p;
}

// Assigns into the existing object, so references from earlier prompts() calls stay valid but see
// the restored hooks.
void reset_prompts() { prompts() = real_prompts(); }

void show_message(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon) {
    prompts().message(parent, text, caption, icon, MsgButtons::Ok);
}

bool ask_yes_no(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                bool default_no) {
    return prompts().message(parent, text, caption, icon,
                             default_no ? MsgButtons::YesNoDefaultNo : MsgButtons::YesNo) ==
           MsgAnswer::Yes;
}

}  // namespace ab::gui
