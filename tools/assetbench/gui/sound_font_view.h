// Sound-font utility (176): builds the console's instrument file from the
// sine samples in data/sfont_res into test.wgmf and test.gmf there.
#pragma once

#include <memory>

#include "gui/utility_view.h"
#include "soundfont/soundfont.h"

class QLabel;

namespace ab::gui {

class SoundFontView : public UtilityView {
    Q_OBJECT
public:
    SoundFontView(Workbench& wb, QWidget* parent);

    // The buttons: "SF 열기", "YXSF 만들기", "새 작업".
    void open_sf2();
    void build();
    void new_work();

    const yx::soundfont::Builder& builder() const { return *builder_; }
    // The folder of the work and output files, "data/sfont_res" below the
    // current folder unless a test moves it.
    static std::string& data_folder();

private:
    std::unique_ptr<yx::soundfont::Builder> builder_;
    QLabel* sf2_label_;
};

}  // namespace ab::gui
