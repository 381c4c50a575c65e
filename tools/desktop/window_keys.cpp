#include "desktop/window_keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace yx::desktop {

namespace {

// Watches the application's shortcut-override events: one for a window
// key in a text field of the window is stopped before the field can claim
// it, so the key goes on to the shortcuts.
class WindowKeys : public QObject {
public:
    WindowKeys(QWidget* window, const QList<QKeySequence>& keys) : QObject(window), window_(window), keys_(keys) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* field = qobject_cast<QWidget*>(watched);
        if (!field || !window_ || !is_text_field(field) || !window_->isAncestorOf(field)) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QKeySequence& k : keys_)
            if (k.matches(pressed) == QKeySequence::ExactMatch) {
                event->ignore();
                return true;
            }
        return false;
    }

private:
    static bool is_text_field(QWidget* w) {
        return qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTextEdit*>(w) ||
               qobject_cast<QPlainTextEdit*>(w);
    }

    QPointer<QWidget> window_;
    QList<QKeySequence> keys_;
};

}  // namespace

void give_keys_to_window(QWidget* window, const QList<QKeySequence>& keys) { new WindowKeys(window, keys); }

}  // namespace yx::desktop
