/*
 * Shows the input sample rate that belongs to a CPU clock and a chosen output entry. Editing the
 * clock or choosing another entry runs recompute, which reads both fields again and replaces the
 * label text.
 */
#include "gui/sample_rate_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/dialog_buttons.h"
#include "pcm/sample_rate.h"

namespace ab::gui {

SampleRateDialog::SampleRateDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ctl174");
    setWindowTitle("Sample Rate Set Util");
    auto* form = new QFormLayout(this);
    clock_ = new QLineEdit("40", this);
    clock_->setObjectName("ctl1075");
    entries_ = new QComboBox(this);
    entries_->setObjectName("ctl1076");
    // Rows are added in entry order, so the combo index can serve directly as the entry number in
    // recompute.
    for (int i = 0; i < yx::kPcmEntryCount; ++i) entries_->addItem(yx::pcm_entry(i).name);
    entries_->setCurrentIndex(0);
    result_ = new QLabel(this);
    result_->setObjectName("ctl1077");
    auto* rate = new QHBoxLayout;
    rate->addWidget(result_);
    rate->addWidget(new QLabel("Hz", this));
    form->addRow("CPU Clock Speed (MHz)", clock_);
    form->addRow("Output Sample Rate", entries_);
    form->addRow("Input Sample Rate", rate);
    DialogButtons buttons = dialog_buttons(this, false);
    form->addRow(buttons.box);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(clock_, &QLineEdit::textChanged, this, &SampleRateDialog::recompute);
    connect(entries_, &QComboBox::currentIndexChanged, this, &SampleRateDialog::recompute);
    // The fields were filled before their signals were connected, so the first result needs this
    // explicit call.
    recompute();
}

void SampleRateDialog::recompute() {
    // Only a non-empty, non-negative number recomputes; anything else
    // leaves the shown rate as it is.
    bool ok = false;
    qlonglong mhz = clock_->text().trimmed().toLongLong(&ok);
    // Accepts whole numbers from 0 to 1000000: "40" passes, while "40.5" fails to parse and keeps
    // the old result. An index of -1 means no entry is selected.
    if (!ok || mhz < 0 || mhz > 1000000 || entries_->currentIndex() < 0) return;
    result_->setText(QString::number(yx::input_sample_rate(mhz, entries_->currentIndex())));
}

}  // namespace ab::gui
