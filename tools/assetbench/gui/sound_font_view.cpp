/*
 * Turns a SoundFont 2 file, or built-in sine samples when none is loaded, into the console's
 * instrument files. open_sf2 fills sf2_ and the tick list and raises have_sf2_; build looks at
 * that flag to choose between the ticked presets and the builder's own prepare-and-write sequence.
 * Both ways take the playing file's path from the same builder_, which is created once with the
 * view. Engine calls report through an Outcome, whose message and caption are shown to the user.
 */
#include "gui/sound_font_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "gui/export_menu.h"
#include "gui/prompts.h"
#include "pathinfo/path_info.h"

namespace ab::gui {

namespace {
const char* const kDefaultFolder = "data/sfont_res";
}

SoundFontView::SoundFontView(Workbench& wb, QWidget* parent)
    : UtilityView(wb, 176, parent), builder_(std::make_unique<yx::soundfont::Builder>(data_folder())) {
    // The comparison is made once, here, so data_folder() has to be changed before the view is
    // constructed to switch the built-in sines off.
    builder_->use_builtin_sines(data_folder() == kDefaultFolder);
    auto* grid = new QGridLayout(this);
    auto* open_button = new QPushButton("SF 열기", this);
    open_button->setObjectName("ctl1081");
    grid->addWidget(open_button, 0, 0);
    sf2_label_ = new QLabel(this);
    sf2_label_->setObjectName("ctl1082");
    sf2_label_->setMinimumWidth(420);
    sf2_label_->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(sf2_label_, 0, 1);
    auto* build_button = new QPushButton("YXSF 만들기", this);
    build_button->setObjectName("ctl1083");
    grid->addWidget(build_button, 1, 0);
    auto* new_button = new QPushButton("새 작업", this);
    new_button->setObjectName("ctl1084");
    grid->addWidget(new_button, 2, 0);
    presets_ = new QListWidget(this);
    presets_->setObjectName("sf2_presets");
    grid->addWidget(presets_, 1, 1, 3, 1);
    // Row 3 holds only the lower end of the list, so spare height goes to the list and the buttons
    // stay at the top; the empty column 2 takes the spare width.
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);

    connect(open_button, &QPushButton::clicked, this, &SoundFontView::open_sf2);
    connect(build_button, &QPushButton::clicked, this, &SoundFontView::build);
    connect(new_button, &QPushButton::clicked, this, &SoundFontView::new_work);
}

// Returns a reference to one string shared by all views, so an assignment through it affects views
// constructed later.
std::string& SoundFontView::data_folder() {
    static std::string folder = kDefaultFolder;
    return folder;
}

// The picked SoundFont 2 file is read at once and its presets listed, all
// ticked; one that cannot be read leaves the sine build in force.
void SoundFontView::open_sf2() {
    std::string remembered = wb_.settings.read("SoundUtil", "sfontopen");
    FileRequest r;
    r.folder = qs(remembered);
    r.filter = "SF2 파일 (*.sf2)|*.sf2||";
    r.must_exist = true;
    std::string path = ss(prompts().open_file(this, r));
    if (!usable_chosen_path(path)) return;
    sf2_label_->setText(qs(path));
    std::string folder = yx::folder_of(path);
    if (!yx::equals_ignore_case(folder, remembered)) wb_.settings.write("SoundUtil", "sfontopen", folder);
    // Reset before the read, because sf2_ is filled in place: after a failed read build() must not
    // use it, even if an earlier file had loaded.
    presets_->clear();
    have_sf2_ = false;
    yx::Outcome o = yx::soundfont::read_sf2_file(path, &sf2_);
    if (!o.ok()) {
        show_message(this, qs(o.message), qs(o.caption), MsgIcon::Error);
        return;
    }
    have_sf2_ = true;
    for (const yx::soundfont::Sf2Preset& p : sf2_.presets) {
        auto* item = new QListWidgetItem(QString::asprintf("%03d:%03d ", p.bank, p.program) + qs(p.name), presets_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        // Packs bank and program into one number, the form build_from_sf2 hands on: bank 1,
        // program 5 gives 1 * 128 + 5 = 133. Programs run from 0 to 127, so two different pairs
        // cannot collide.
        item->setData(Qt::UserRole, p.bank * 128 + p.program);
    }
}

void SoundFontView::build_from_sf2() {
    std::vector<int> chosen;
    for (int i = 0; i < presets_->count(); ++i)
        if (presets_->item(i)->checkState() == Qt::Checked) chosen.push_back(presets_->item(i)->data(Qt::UserRole).toInt());
    // With nothing ticked the engine is not called; a failure made here takes the same reporting
    // path as a real one.
    yx::Outcome o = chosen.empty() ? yx::Outcome::failure(yx::soundfont::kSfNoSample, yx::soundfont::kMsgNoPreset)
                                   : yx::soundfont::build_from_sf2(sf2_, chosen, builder_->playing_path());
    if (o.ok()) show_message(this, qs(o.message), qs(o.caption), MsgIcon::Information);  // the editing form
    show_message(this, qs(o.message), qs(o.caption), o.ok() ? MsgIcon::Information : MsgIcon::Error);
}

void SoundFontView::build() {
    if (have_sf2_) return build_from_sf2();
    // Each step runs only if the one before succeeded, and o keeps the latest result, so the
    // closing message reports either the first failure or the playing file. The editing file's
    // notice is modal, so the playing file is written after it is dismissed.
    yx::Outcome o = builder_->prepare();
    if (o.ok()) {
        o = builder_->write_editing(builder_->editing_path());
        if (o.ok()) {
            show_message(this, qs(o.message), qs(o.caption), MsgIcon::Information);
            o = builder_->write_playing(builder_->playing_path());
        }
    }
    show_message(this, qs(o.message), qs(o.caption), o.ok() ? MsgIcon::Information : MsgIcon::Error);
}

// Success is silent; only a failure is reported.
void SoundFontView::new_work() {
    yx::Outcome o = builder_->new_work();
    if (!o.ok()) show_message(this, qs(o.message), qs(o.caption), MsgIcon::Error);
}

AB_REGISTER_VIEW(176, SoundFontView);

}  // namespace ab::gui
