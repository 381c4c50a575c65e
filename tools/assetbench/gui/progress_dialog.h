// Progress dialog (104): modeless over the main window, which it disables
// while it exists. Its Cancel button only raises a flag.
#pragma once

#include <QDialog>

#include "export/progress.h"

class QLabel;
class QProgressBar;

namespace ab::gui {

inline constexpr int kProcessingCaption = 105;

class ProgressDialog : public QDialog, public yx::Progress {
    Q_OBJECT
public:
    ProgressDialog(QWidget* main_window, int caption = kProcessingCaption);
    ~ProgressDialog() override;

    void set_range(std::int64_t minimum, std::int64_t maximum) override;
    void set_pos(std::int64_t position) override;
    void set_step(int step) { step_ = step; }

    bool cancelled() const { return cancelled_; }
    QString percent_text() const;
    QProgressBar* bar() const { return bar_; }

    // The text of a caption string number.
    static QString caption_text(int number);

private:
    QWidget* owner_;
    bool disabled_owner_ = false;
    bool cancelled_ = false;
    std::int64_t minimum_ = 0;
    std::int64_t maximum_ = 100;
    int step_ = 10;
    QProgressBar* bar_;
    QLabel* percent_;
};

}  // namespace ab::gui
