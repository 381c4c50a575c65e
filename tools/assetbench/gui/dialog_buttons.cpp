/*
 * Builds a dialog's row of named OK and optional Cancel buttons.
 */
#include "gui/dialog_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace ab::gui {

DialogButtons dialog_buttons(QDialog* dialog, bool with_cancel) {
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("ctl1");
    // Enter presses OK unless another button that takes Enter has the focus.
    ok->setDefault(true);
    QPushButton* cancel = nullptr;
    if (with_cancel) {
        cancel = box->addButton("Cancel", QDialogButtonBox::RejectRole);
        cancel->setObjectName("ctl2");
    }
    return {box, ok, cancel};
}

}  // namespace ab::gui
