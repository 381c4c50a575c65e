// Start-up of a desktop program's window side, the same in all three
// programs: the user-interface font, Qt's own dialogs in Korean, and
// dialogs that are never narrower than their captions.
#pragma once

class QApplication;
class QFont;

namespace yx::desktop {

// Latin text from a font whose backslash is a backslash (the Korean fonts
// draw U+005C as a won sign, so "yx:\game" would read "yx:₩game"); Hangul
// falls back to the Nanum family. Point size as the platform's default.
QFont ui_font(const QApplication& app);

// Loads Qt's Korean translations when the system has them (false when
// not); the programs' own texts are Korean already.
bool load_korean_translations(QApplication& app);

// ui_font, load_korean_translations and fit_captions (caption_fit.h).
void prepare_application(QApplication& app);

}  // namespace yx::desktop
