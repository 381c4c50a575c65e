// MP3 information dialog (156, "YX40 MP3 정보"): edits the title and artist
// that the next ".smp" export carries. The MP3 file itself is not changed.
#pragma once

#include <QDialog>
#include <functional>

#include "sound/mp3.h"

class QLineEdit;

namespace ab::gui {

class Mp3InfoDialog : public QDialog {
    Q_OBJECT
public:
    Mp3InfoDialog(QWidget* parent, const QString& path, const yx::sound::Mp3Info& info);

    QLineEdit* title_edit() const { return title_; }
    QLineEdit* artist_edit() const { return artist_; }
    // The record with the accepted texts.
    const yx::sound::Mp3Info& info() const { return info_; }

    // OK: trims and checks both texts; a text too long is reported and the
    // dialog stays open. True when the dialog ended with OK.
    bool press_ok();

    // Runs the dialog modally; tests replace it to answer without a person.
    static std::function<bool(Mp3InfoDialog&)>& runner();

protected:
    void accept() override;

private:
    yx::sound::Mp3Info info_;
    QLineEdit* title_;
    QLineEdit* artist_;
};

}  // namespace ab::gui
