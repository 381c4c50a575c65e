// PCM sample-rate finder (174): shows the input sample rate nearest to an
// output format at a CPU clock. Nothing is stored.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace ab::gui {

class SampleRateDialog : public QDialog {
    Q_OBJECT
public:
    explicit SampleRateDialog(QWidget* parent);
    QLineEdit* clock() const { return clock_; }
    QComboBox* entries() const { return entries_; }
    QLabel* result() const { return result_; }

private:
    void recompute();

    QLineEdit* clock_;
    QComboBox* entries_;
    QLabel* result_;
};

}  // namespace ab::gui
