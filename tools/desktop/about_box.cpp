/*
 * Lays out an icon beside a line of text with one button beneath, whose click closes the dialog as
 * accepted.
 */
#include "desktop/about_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::desktop {

AboutBox::AboutBox(QWidget* parent, const QString& object_name, const QString& caption,
                   const QString& text, QStyle::StandardPixmap icon)
    : QDialog(parent) {
    setObjectName(object_name);
    setWindowTitle(caption);
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    auto* line = new QLabel(text, this);
    line->setObjectName("ctlAboutText");
    auto* ok = new QPushButton("확인", this);
    ok->setObjectName("ctl1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addWidget(line, 1);
    // Constructed on the dialog, this layout becomes the dialog's own; row has no parent until
    // addLayout hands it over, so it must be added here.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace yx::desktop
