// Sound utility (149): opens one MIDI, WAV or MP3 file, lists what its
// header holds and exports it to ".sbg", ".sef" or ".smp", or source text.
#pragma once

#include "export/out_file.h"
#include "gui/export_menu.h"
#include "gui/utility_view.h"
#include "sound/sound_utility.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace ab::gui {

class SoundUtilView : public UtilityView {
    Q_OBJECT
public:
    SoundUtilView(Workbench& wb, QWidget* parent);

    void first_showing() override;
    bool open_paths(const QStringList& paths) override;
    bool takes_path(const QString& path) const override;
    void fill_option_menu(QMenu* menu) override;

    // Commands of the buttons and menu 150.
    void open_source();
    void export_sound();
    void change_information();
    void set_form(yx::OutForm form);

    const yx::sound::SoundSource& source() const { return source_; }
    yx::OutForm form() const { return form_; }
    QStringList listed_lines() const;

private:
    void show_lines();
    bool open_path(const QString& chosen);

    yx::sound::SoundSource source_;
    yx::OutForm form_ = yx::OutForm::Binary;
    QLabel* path_label_;
    QListWidget* list_;
    QLineEdit* name_;
    OutputFormActions form_actions_;
};

}  // namespace ab::gui
