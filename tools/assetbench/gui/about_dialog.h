// About box (100).
#pragma once

#include <QDialog>

namespace ab::gui {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent);
};

}  // namespace ab::gui
