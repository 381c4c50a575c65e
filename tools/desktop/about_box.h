// The about box of each program: its icon, one line naming the program and
// its version, and "확인".
#pragma once

#include <QDialog>
#include <QStyle>

namespace yx::desktop {

class AboutBox : public QDialog {
public:
    AboutBox(QWidget* parent, const QString& object_name, const QString& caption, const QString& text,
             QStyle::StandardPixmap icon);
};

}  // namespace yx::desktop
