#include "desktop/caption_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>

namespace yx::desktop {

namespace {

// Room a title bar takes beside the caption: the window icon and the
// minimise, maximise and close buttons with their margins.
constexpr int kTitleBarButtons = 140;
constexpr const char* kFitted = "yxCaptionFitted";

class CaptionFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->isWindow() && qobject_cast<QDialog*>(w)) fit_caption(w);
        }
        return false;
    }
};

int screen_width(const QWidget* w) {
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().width() : 1024;
}

// A message box computes a fixed size from its layout when it is shown; a
// spacer row as wide as the caption makes that size wide enough.
void widen_message_box(QMessageBox* box, int width) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid || box->property(kFitted).toBool()) return;
    box->setProperty(kFitted, true);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

int caption_width(const QString& caption) {
    QFont title_font = QApplication::font();
    title_font.setBold(true);
    return QFontMetrics(title_font).horizontalAdvance(caption) + kTitleBarButtons;
}

void fit_caption(QWidget* window) {
    if (!window || !window->isWindow() || window->windowTitle().isEmpty()) return;
    const int width = qMin(caption_width(window->windowTitle()), screen_width(window) - 16);
    if (auto* box = qobject_cast<QMessageBox*>(window)) return widen_message_box(box, width);
    if (window->width() >= width && window->minimumWidth() >= width) return;
    QSize least = window->layout() ? window->layout()->minimumSize() : window->minimumSize();
    window->setMinimumSize(qMax(least.width(), width), least.height());
    if (window->width() < width) window->resize(width, window->height());
}

void fit_captions(QApplication& app) {
    static CaptionFitter* fitter = nullptr;
    if (fitter) return;
    fitter = new CaptionFitter(&app);
    app.installEventFilter(fitter);
}

}  // namespace yx::desktop
