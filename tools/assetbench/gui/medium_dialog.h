// Storage-medium dialog (175): card in a console, or a virtual card image
// file, chosen once at start.
#pragma once

#include <QDialog>

#include "gui/workbench.h"

class QComboBox;

namespace ab::gui {

class MediumDialog : public QDialog {
    Q_OBJECT
public:
    explicit MediumDialog(QWidget* parent);
    MediumMode medium() const { return medium_; }
    QComboBox* list() const { return list_; }
    void press_ok();

private:
    QComboBox* list_;
    MediumMode medium_ = MediumMode::Card;
};

}  // namespace ab::gui
