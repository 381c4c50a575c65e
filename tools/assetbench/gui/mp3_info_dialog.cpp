/*
 * Edits a private copy of an MP3 record in two text fields and keeps the edits only if both texts
 * pass the check. The OK button reaches accept, which hands over to press_ok; info() returns the
 * original record until that succeeds. The replaceable runner decides how the dialog is run.
 */
#include "gui/mp3_info_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "gui/prompts.h"

namespace ab::gui {

Mp3InfoDialog::Mp3InfoDialog(QWidget* parent, const QString& path, const yx::sound::Mp3Info& info)
    : QDialog(parent), info_(info) {
    setObjectName("ctl156");
    setWindowTitle("YX40 MP3 정보");
    auto* grid = new QGridLayout(this);
    auto* path_label = new QLabel(path, this);
    path_label->setObjectName("ctl1074");
    grid->addWidget(path_label, 0, 0, 1, 2);
    grid->addWidget(new QLabel("제 목", this), 1, 0);
    title_ = new QLineEdit(qs(yx::sound::display_text(info.title)), this);
    title_->setObjectName("ctl1073");
    grid->addWidget(title_, 1, 1);
    grid->addWidget(new QLabel("연주자", this), 2, 0);
    artist_ = new QLineEdit(qs(yx::sound::display_text(info.artist)), this);
    artist_->setObjectName("ctl1075");
    grid->addWidget(artist_, 2, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 3, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &Mp3InfoDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &Mp3InfoDialog::reject);
}

bool Mp3InfoDialog::press_ok() {
    // The texts go into a copy, so a failed check leaves info_ as it was.
    yx::sound::Mp3Info edited = info_;
    yx::Outcome o = yx::sound::set_mp3_texts(edited, ss(title_->text()), ss(artist_->text()));
    if (!o.ok()) {
        show_message(this, qs(o.message), qs(o.caption), MsgIcon::Warning);
        return false;
    }
    info_ = edited;
    // Ends through done because accept is overridden to call press_ok, and calling it here would
    // recurse without end.
    done(QDialog::Accepted);
    return true;
}

void Mp3InfoDialog::accept() { press_ok(); }

// Returns a reference to one shared function object, so assigning to it changes what later callers
// get.
std::function<bool(Mp3InfoDialog&)>& Mp3InfoDialog::runner() {
    static std::function<bool(Mp3InfoDialog&)> run = [](Mp3InfoDialog& d) {
        return d.exec() == QDialog::Accepted;
    };
    return run;
}

}  // namespace ab::gui
