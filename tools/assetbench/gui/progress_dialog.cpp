#include "gui/progress_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ab::gui {

QString ProgressDialog::caption_text(int number) {
    return number == kProcessingCaption ? "YX40 Utility - Processing..." : QString();
}

ProgressDialog::ProgressDialog(QWidget* main_window, int caption)
    : QDialog(main_window), owner_(main_window) {
    setObjectName("ctl104");
    setModal(false);
    setMinimumWidth(320);
    if (owner_ && owner_->isEnabled()) {
        owner_->setEnabled(false);
        disabled_owner_ = true;
        // The dialog is the owner's child: keep it usable.
        setEnabled(true);
    }
    auto* layout = new QVBoxLayout(this);
    bar_ = new QProgressBar(this);
    bar_->setObjectName("ctl1003");
    bar_->setTextVisible(false);
    percent_ = new QLabel(" 0 %", this);
    percent_->setObjectName("ctl1004");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("ctl2");
    layout->addWidget(bar_);
    layout->addWidget(percent_);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    setWindowTitle(caption_text(caption));
    set_range(0, 100);
    bar_->setValue(0);
    show();
}

ProgressDialog::~ProgressDialog() {
    if (disabled_owner_ && owner_) owner_->setEnabled(true);
}

void ProgressDialog::set_range(std::int64_t minimum, std::int64_t maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    // The bar takes int; the text keeps the full range.
    bar_->setRange(0, 1000);
}

QString ProgressDialog::percent_text() const { return percent_->text(); }

void ProgressDialog::set_pos(std::int64_t position) {
    // Keep the window alive: pending events are handled first.
    QCoreApplication::processEvents();
    std::int64_t span = maximum_ - minimum_;
    std::int64_t done = position - minimum_;
    // An empty range counts as finished instead of dividing by zero.
    std::int64_t percent = span > 0 ? done * 100 / span : 100;
    if (percent < 0) percent = 0;
    bar_->setValue(span > 0 ? static_cast<int>(done * 1000 / span) : 1000);
    // 100 is shown as 100; any other value modulo 100.
    QString text = QString("%1%").arg(percent == 100 ? 100 : percent % 100);
    if (text != percent_->text()) percent_->setText(text);
}

}  // namespace ab::gui
