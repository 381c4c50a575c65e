// What the frame shares with every utility view: the settings store, the
// medium mode chosen at start and the main window (owner of dialogs).
#pragma once

#include <QString>

#include "settings/recent_files.h"
#include "settings/settings_store.h"

class QWidget;

namespace ab::gui {

enum class MediumMode { Card = 0, VirtualCard = 1 };

struct Workbench {
    Workbench() = default;
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    yx::SettingsStore settings;
    yx::RecentFiles recent{settings};  // files the views opened
    MediumMode medium = MediumMode::Card;
    QWidget* main_window = nullptr;
};

// UTF-8 conversions between the engines' texts and Qt's.
inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }

// Window title of the program, and the title of a utility.
inline constexpr const char* kProgramTitle = "YX40 Dev Utility Ver 2.0.0";

}  // namespace ab::gui
