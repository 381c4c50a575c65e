/*
 * Shows the conflicting path and up to three buttons, and turns the pressed one into an answer
 * number. The caller's bit mask picks the buttons; each click goes through press, while Escape and
 * the window's close button go through reject, so a closed dialog has an answer too.
 */
#include "gui/same_name_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ab::gui {

SameNameDialog::SameNameDialog(QWidget* parent, const QString& path, int buttons) : QDialog(parent) {
    setObjectName("ctl148");
    setWindowTitle("확인");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel("같은 이름의 파일이 존재합니다.", this);
    text->setObjectName("ctl1019");
    auto* target = new QLabel(path, this);
    target->setObjectName("ctl1020");
    layout->addWidget(text);
    layout->addWidget(target);
    auto* row = new QHBoxLayout;
    struct Button {
        const char* text;
        const char* name;
        int bit;
        int answer;
    };
    // The bit and the answer are separate numbers: a mask of 6 shows Overwrite (bit 2) and Cancel
    // (bit 4), which answer 2 and 3.
    const Button all[] = {{"Append", "ctl1025", kSameNameAppend, 1},
                          {"Overwrite", "ctl3", kSameNameOverwrite, 2},
                          {"Cancel", "ctl2", kSameNameCancel, 3}};
    for (const Button& b : all) {
        auto* button = new QPushButton(b.text, this);
        button->setObjectName(b.name);
        // A hidden button is also disabled, so it cannot be pressed by key.
        bool shown = (buttons & b.bit) != 0;
        button->setVisible(shown);
        button->setEnabled(shown);
        // Copied for the lambda, because the table is gone by the time a click arrives.
        int answer = b.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] { press(answer); });
        row->addWidget(button);
    }
    layout->addLayout(row);
}

void SameNameDialog::press(int answer) {
    answer_ = answer;
    done(answer);
}

void SameNameDialog::reject() {
    answer_ = 3;
    QDialog::done(3);
}

}  // namespace ab::gui
