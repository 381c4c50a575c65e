// The OK (1) and Cancel (2) buttons of the workbench's dialogs.
#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace ab::gui {

struct DialogButtons {
    QDialogButtonBox* box;
    QPushButton* ok;
    QPushButton* cancel;  // null when not asked for
};

// Buttons named ctl1 and ctl2 in a box owned by the dialog; the caller
// connects them and places the box.
DialogButtons dialog_buttons(QDialog* dialog, bool with_cancel = true);

}  // namespace ab::gui
