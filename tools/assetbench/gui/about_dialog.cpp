/*
 * Lays out the about box: an icon at the left and, beside it, the version text above a default
 * button that accepts the dialog. The widgets have the dialog as parent, so Qt deletes them with
 * it.
 */
#include "gui/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace ab::gui {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ctl100");
    setWindowTitle("Assetbench 정보");
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    layout->addWidget(icon, 0, Qt::AlignTop);
    // Made without a parent; addLayout() below hands it to the outer layout.
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Yx40 Developer's Utility 버전 2.0.0", this));
    auto* ok = new QPushButton("확인", this);
    ok->setObjectName("ctl1");
    ok->setDefault(true);
    right->addWidget(ok, 0, Qt::AlignRight);
    layout->addLayout(right);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace ab::gui
