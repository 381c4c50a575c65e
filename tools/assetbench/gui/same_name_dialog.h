// Same-name dialog (148): the target exists; append, overwrite or cancel.
#pragma once

#include <QDialog>

class QPushButton;

namespace ab::gui {

// Button bits of the caller.
inline constexpr int kSameNameAppend = 1;
inline constexpr int kSameNameOverwrite = 2;
inline constexpr int kSameNameCancel = 4;

class SameNameDialog : public QDialog {
    Q_OBJECT
public:
    SameNameDialog(QWidget* parent, const QString& path, int buttons);
    // 1 Append, 2 Overwrite, 3 Cancel or closed.
    int answer() const { return answer_; }
    void press(int answer);
    // Closing the dialog answers Cancel.
    void reject() override;

private:
    int answer_ = 3;
};

}  // namespace ab::gui
