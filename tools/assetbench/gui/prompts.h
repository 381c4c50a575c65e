// Every modal question the workbench asks goes through these hooks: message
// boxes, the storage-medium choice, the workbench file dialog, the standard
// open/save dialogs, the folder browser and the same-name dialog. They show
// the real dialogs; tests replace them to answer without a person and to
// record what was shown.
#pragma once

#include <QString>
#include <functional>

#include "gui/workbench.h"

class QWidget;

namespace ab::gui {

class WorkbenchFileDialog;

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, YesNo, YesNoDefaultNo };
enum class MsgAnswer { Ok, Yes, No };

// A standard open or save dialog; the filter is in the "desc|pattern||" form
// the utilities use.
struct FileRequest {
    QString title;
    QString folder;
    QString filter;
    QString default_suffix;
    bool must_exist = false;        // open dialogs
    bool confirm_overwrite = false; // save dialogs
};

struct Prompts {
    std::function<MsgAnswer(QWidget*, const QString& text, const QString& caption, MsgIcon,
                            MsgButtons)>
        message;
    std::function<MediumMode(QWidget*)> choose_medium;
    // Runs dialog 134 modally; true on OK.
    std::function<bool(QWidget*, WorkbenchFileDialog&)> run_file_dialog;
    // Standard dialogs; empty on Cancel.
    std::function<QString(QWidget*, const FileRequest&)> open_file;
    std::function<QString(QWidget*, const FileRequest&)> save_file;
    std::function<QString(QWidget*, const QString& title, const QString& start)> choose_folder;
    // Dialog 148: 1 Append, 2 Overwrite, 3 Cancel.
    std::function<int(QWidget*, const QString& path, int buttons)> same_name;
    // Starts the network helper beside the workbench.
    std::function<void()> start_helper;
};

// The hooks in force; reset_prompts() puts the real dialogs back.
Prompts& prompts();
void reset_prompts();

// Shorthands over prompts().message.
void show_message(QWidget* parent, const QString& text, const QString& caption,
                  MsgIcon icon = MsgIcon::None);
bool ask_yes_no(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                bool default_no);

}  // namespace ab::gui
