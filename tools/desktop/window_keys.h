// Window keys that text fields would take. A line edit claims some
// command keys for its own editing before the window's shortcuts see them
// (Ctrl+E is "end of line" in Qt's X11 key bindings), so the window's
// command did nothing while the cursor was in a field, which is where it
// usually is. The keys named here go to the window's shortcuts from every
// text field inside it.
#pragma once

#include <QKeySequence>
#include <QList>

class QWidget;

namespace yx::desktop {

// From now on, `keys` pressed in a text field inside `window` (a line
// edit, a spin box, a text edit) trigger the window's shortcuts; every
// other key stays the field's. Ends with the window.
void give_keys_to_window(QWidget* window, const QList<QKeySequence>& keys);

}  // namespace yx::desktop
