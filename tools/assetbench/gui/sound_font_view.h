// Sound-font utility (176): builds the console's instrument file into
// test.wgmf and test.gmf in data/sfont_res, from the presets ticked in the
// list of the SoundFont 2 file opened with "SF 열기", or without one from
// the built-in sine samples.
#pragma once

#include <memory>

#include "gui/utility_view.h"
#include "soundfont/sf2.h"
#include "soundfont/soundfont.h"

class QLabel;
class QListWidget;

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
    // The opened SoundFont 2 file's presets, one line "BANK:PROGRAM name"
    // each, ticked for the build (object name "sf2_presets").
    QListWidget* preset_list() const { return presets_; }
    // The folder of the work and output files, "data/sfont_res" below the
    // current folder unless a test moves it.
    static std::string& data_folder();

private:
    void build_from_sf2();

    std::unique_ptr<yx::soundfont::Builder> builder_;
    QLabel* sf2_label_;
    QListWidget* presets_;
    bool have_sf2_ = false;
    yx::soundfont::Sf2File sf2_;
};

}  // namespace ab::gui
