// The workbench's Korean user-interface font.
#pragma once

class QApplication;

namespace ab::gui {

// Korean texts need a Hangul font; the Nanum family is preferred when the
// system has it.
void use_korean_font(QApplication& app);

}  // namespace ab::gui
