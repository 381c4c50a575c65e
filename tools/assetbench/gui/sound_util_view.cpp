/*
 * Loads one MIDI, WAV or MP3 file into source_, lists its header lines and exports it in the form
 * held in form_. Opening by button, menu or dropped path ends in open_path, which fills source_;
 * change_information may then edit the MP3 record in memory, and export_sound writes from the same
 * source_. The list widget is just a picture of source_.lines and is rebuilt by show_lines after a
 * change. The folders last used for opening and for saving are kept apart in the settings.
 */
#include "gui/sound_util_view.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "gui/mp3_info_dialog.h"
#include "gui/progress_dialog.h"
#include "gui/prompts.h"
#include "gui/same_name_dialog.h"
#include "gui/workbench_file_dialog.h"
#include "pathinfo/path_info.h"
#include "sound/wav.h"

namespace ab::gui {

namespace {

using yx::sound::SourceKind;

// Save filters by kind and output form.
const char* filter_for(SourceKind kind, yx::OutForm form) {
    const bool text = form == yx::OutForm::Text;
    // Any kind other than Midi and Wav gets the MP3 filters, so a new kind needs its own case.
    // export_sound asks for a filter only once a source is loaded.
    switch (kind) {
        case SourceKind::Midi:
            return text ? "YX40 MIDI (*.txt)|*.txt||" : "YX40 MIDI (*.sbg)|*.sbg||";
        case SourceKind::Wav:
            return text ? "YX40 WAV (*.txt)|*.txt||" : "YX40 WAV (*.sef)|*.sef||";
        default:
            return text ? "YX40 MP3 (*.txt)|*.txt||" : "YX40 MP3 (*.smp)|*.smp||";
    }
}

}  // namespace

SoundUtilView::SoundUtilView(Workbench& wb, QWidget* parent) : UtilityView(wb, 149, parent) {
    auto* grid = new QGridLayout(this);
    path_label_ = new QLabel(this);
    path_label_->setObjectName("ctl1021");
    path_label_->setMinimumWidth(420);
    path_label_->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(path_label_, 0, 0, 1, 2);
    auto* open_button = new QPushButton("....", this);
    open_button->setObjectName("ctl1022");
    grid->addWidget(open_button, 0, 2);
    grid->addWidget(new QLabel("Sound Information", this), 1, 0);
    list_ = new QListWidget(this);
    list_->setObjectName("ctl1020");
    grid->addWidget(list_, 2, 0, 1, 2);
    auto* change_button = new QPushButton("Sound Information Change", this);
    change_button->setObjectName("ctl1025");
    grid->addWidget(change_button, 2, 2, Qt::AlignTop);
    grid->addWidget(new QLabel("Export Name", this), 3, 0);
    name_ = new QLineEdit(this);
    name_->setObjectName("ctl1024");
    grid->addWidget(name_, 3, 1);
    auto* export_button = new QPushButton("Export", this);
    export_button->setObjectName("ctl1023");
    grid->addWidget(export_button, 3, 2);
    grid->setColumnStretch(3, 1);

    // Open and Export run the same methods as the option menu's commands; the information change
    // is reachable from its button only.
    connect(open_button, &QPushButton::clicked, this, &SoundUtilView::open_source);
    connect(export_button, &QPushButton::clicked, this, &SoundUtilView::export_sound);
    connect(change_button, &QPushButton::clicked, this, &SoundUtilView::change_information);
}

void SoundUtilView::first_showing() {
    set_form(yx::OutForm::Binary);
    path_label_->clear();
    list_->clear();
    name_->clear();
}

void SoundUtilView::fill_option_menu(QMenu* menu) {
    connect(add_menu_command(menu, this, 32781, "사운드 파일 열기"), &QAction::triggered, this,
            &SoundUtilView::open_source);
    connect(add_menu_command(menu, this, 32782, "사운드 Export"), &QAction::triggered, this,
            &SoundUtilView::export_sound);
    menu->addSeparator();
    form_actions_.add_to(menu, this, 32807, "바이너리 파일로 출력", 32808, "텍스트 파일로 출력",
                         [this](yx::OutForm f) { set_form(f); });
    // Applies the current form again so that the entries just added show it; form_ itself does not
    // change.
    set_form(form_);
}

// Later changes of form_ all pass through here, which keeps the menu entries in step with the form
// that export_sound uses.
void SoundUtilView::set_form(yx::OutForm form) {
    form_ = form;
    form_actions_.show(form);
}

QStringList SoundUtilView::listed_lines() const {
    QStringList lines;
    for (int i = 0; i < list_->count(); ++i) lines << list_->item(i)->text();
    return lines;
}

void SoundUtilView::show_lines() {
    list_->clear();
    for (const std::string& line : source_.lines) list_->addItem(qs(line));
}

void SoundUtilView::open_source() {
    std::string remembered = wb_.settings.read("SoundUtil", "opensrc");
    FileRequest r;
    r.folder = qs(remembered);
    r.filter = "MIDI 파일 (*.mid)|*.mid|WAV 파일 (*.wav)|*.wav|MP3 파일 (*.mp3)|*.mp3||";
    r.must_exist = true;
    // Cancel gives an empty path, which is left to open_path to judge. The result is not needed,
    // since open_path reports a failed read itself.
    open_path(prompts().open_file(this, r));
}

// Judges by the extension alone, ignoring case, so "WAV" matches "wav"; the file is not opened.
bool SoundUtilView::takes_path(const QString& path) const {
    const std::string ext = yx::extension_of(ss(path));
    for (const char* kind : {"mid", "wav", "mp3"})
        if (yx::equals_ignore_case(ext, kind)) return true;
    return false;
}

// Only the first path is opened and the others are ignored. An empty list gives false, as does a
// file that cannot be read.
bool SoundUtilView::open_paths(const QStringList& paths) { return !paths.isEmpty() && open_path(paths.first()); }

// Reads the header of a MIDI, WAV or MP3 file and lists it; its folder is
// remembered for the next open.
bool SoundUtilView::open_path(const QString& chosen) {
    std::string path = ss(chosen);
    if (!usable_chosen_path(path)) return false;
    // The folder is stored before the file is read, so it is remembered even when the read fails.
    // A folder differing only in case is not written again.
    std::string folder = yx::folder_of(path);
    if (!yx::equals_ignore_case(folder, wb_.settings.read("SoundUtil", "opensrc")))
        wb_.settings.write("SoundUtil", "opensrc", folder);

    yx::Outcome o = yx::sound::open_sound(path, source_);
    // MIDI and WAV show what their inspection listed even when it failed;
    // an MP3 refills the list only when it was read.
    if (source_.kind == SourceKind::Midi || source_.kind == SourceKind::Wav || o.ok()) show_lines();
    if (!o.ok()) {
        show_message(this, qs(o.message), qs(o.caption), MsgIcon::Error);
        return false;
    }
    // Only a file that was read gets this far; after a failure the label and the recent list keep
    // what they had.
    path_label_->setText(chosen);
    wb_.recent.add(path);
    return true;
}

void SoundUtilView::change_information() {
    yx::Outcome o = yx::sound::check_mp3_editable(source_);
    if (!o.ok()) {
        show_message(this, qs(o.message), qs(o.caption), MsgIcon::Error);
        return;
    }
    // The dialog edits its own copy of the record, so leaving it without OK changes nothing in
    // source_.
    Mp3InfoDialog dialog(this, qs(source_.path), source_.mp3);
    if (!Mp3InfoDialog::runner()(dialog)) return;
    source_.mp3 = dialog.info();
    // The lines are made anew from the edited record, not from the file, because show_lines
    // displays only source_.lines.
    source_.lines = yx::sound::mp3_info_lines(source_.mp3);
    show_lines();
}

void SoundUtilView::export_sound() {
    std::string name = ss(name_->text());
    // The name and the source are both checked before the file dialog opens, so the user is not
    // asked for a place when there is nothing to export.
    yx::Outcome o = yx::sound::check_export_name(name);
    if (!o.ok()) {
        show_message(this, qs(o.message), qs(o.caption), MsgIcon::Error);
        return;
    }
    if (!source_.loaded) {
        show_message(this, yx::sound::kMsgNoSource, "오류", MsgIcon::Error);
        return;
    }
    std::string remembered = wb_.settings.read("SoundUtil", "saveexp");
    WorkbenchFileDialog dialog(this, "YX40 사운드 파일", qs(remembered), filter_for(source_.kind, form_), false);
    dialog.set_initial_name(qs(name));
    if (!prompts().run_file_dialog(this, dialog)) return;
    std::string folder = ss(dialog.current_folder());
    // Adds a slash only where the folder lacks one: "/snd" and "a.sef" give "/snd/a.sef", while
    // "/" gives "/a.sef". The empty test must come first, as back() on an empty string is
    // undefined.
    std::string target = folder + (folder.empty() || folder.back() != '/' ? "/" : "") +
                         ss(dialog.result_names());
    // The buttons are bits, 2 | 4 = 6 for Overwrite and Cancel without Append, but the answer is a
    // plain number: 2 is Overwrite and 3 is Cancel. Anything except 2 stops here, before the
    // folder is remembered or the target touched.
    if (yx::file_exists(target) &&
        prompts().same_name(this, qs(target), kSameNameOverwrite | kSameNameCancel) != 2)
        return;
    if (dialog.folder_changed()) wb_.settings.write("SoundUtil", "saveexp", folder);

    const yx::Medium medium = wb_.medium == MediumMode::VirtualCard ? yx::Medium::Virtual : yx::Medium::Card;
    {
        // The block limits the dialog's life: while it exists the main window is disabled, and its
        // destructor enables the window again before the messages below appear. Without a main
        // window it sits over this view's own window.
        ProgressDialog progress(wb_.main_window ? wb_.main_window : window());
        o = yx::sound::export_sound(source_, target, form_, medium, &progress);
    }
    if (!o.ok()) {
        // The user sees the text made by export_failure_text, but the test below uses the engine's
        // own message. rfind with position 0 can match only at the start, so it is a prefix test
        // and still holds when details follow the fixed text.
        show_message(this, qs(export_failure_text(o.message, target)), qs(o.caption), MsgIcon::Error);
        // A refused WAV is still followed by the closing message; a target
        // that could not be written is not.
        if (o.message.rfind(yx::sound::kMsgBadWav, 0) != 0) return;
    }
    show_message(this, yx::kMsgAllDone, "확인", MsgIcon::Information);
}

// The number is the one the constructor passes to UtilityView; keep the two equal.
AB_REGISTER_VIEW(149, SoundUtilView);

}  // namespace ab::gui
