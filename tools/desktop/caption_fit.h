// Dialogs as wide as their captions. A window manager draws the caption
// in its title bar beside its buttons; a dialog sized only to its controls
// (or a message box with a short text) shows "시리얼 통··· 경 설정" or
// just "…". Every top-level dialog is widened, when it is first shown,
// to the caption's width plus room for the title bar's buttons.
#pragma once

class QApplication;
class QString;
class QWidget;

namespace yx::desktop {

// The width a top-level window needs to show `caption` whole in a title bar.
int caption_width(const QString& caption);

// Widens `window` to caption_width of its title (message boxes through
// their layout, since they fix their own size when shown).
void fit_caption(QWidget* window);

// Applies fit_caption to every dialog of the application when it is shown.
void fit_captions(QApplication& app);

}  // namespace yx::desktop
