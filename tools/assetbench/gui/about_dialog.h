// About box (100).
#pragma once

#include "desktop/about_box.h"

namespace ab::gui {

// Supplies just the object name, the texts and the icon; AboutBox does the rest.
class AboutDialog : public yx::desktop::AboutBox {
public:
    explicit AboutDialog(QWidget* parent)
        : AboutBox(parent, "ctl100", "Assetbench 정보", "Yx40 Developer's Utility 버전 2.0.0",
                   QStyle::SP_ComputerIcon) {}
};

}  // namespace ab::gui
