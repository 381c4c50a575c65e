/*
 * Turns the row chosen in a combo box into a MediumMode that the caller reads through medium()
 * once the dialog has closed. OK runs press_ok, which stores the mode before accepting, and Cancel
 * stores a mode before rejecting, so the caller can use medium() without looking at the dialog
 * result.
 */
#include "gui/medium_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialog_buttons.h"
#include "gui/prompts.h"

namespace ab::gui {

MediumDialog::MediumDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ctl175");
    setWindowTitle("Assetbench Ver2.0.0 - [저장 매체 선택 화면]");
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("저장 매체", this));
    list_ = new QComboBox(this);
    list_->setObjectName("ctl1079");
    list_->addItem("Smart Media 카드");
    list_->addItem("가상 Smart Media 파일");
    list_->setCurrentIndex(0);
    layout->addWidget(list_);
    DialogButtons buttons = dialog_buttons(this);
    layout->addWidget(buttons.box);
    connect(buttons.ok, &QPushButton::clicked, this, &MediumDialog::press_ok);
    // Cancel leaves card mode.
    connect(buttons.cancel, &QPushButton::clicked, this, [this] {
        medium_ = MediumMode::Card;
        reject();
    });
}

void MediumDialog::press_ok() {
    // The index is -1 when no row is selected; the dialog then stays open.
    int index = list_->currentIndex();
    if (index < 0) {
        show_message(this, "매체 형식을 지정해야 합니다", "오류", MsgIcon::Error);
        return;
    }
    // Row 0 is the first entry added in the constructor, so reordering the addItem calls would
    // swap the modes.
    medium_ = index == 0 ? MediumMode::Card : MediumMode::VirtualCard;
    // The network helper is started beside the workbench and never waited
    // for; a missing one is no error.
    if (prompts().start_helper) prompts().start_helper();
    accept();
}

}  // namespace ab::gui
