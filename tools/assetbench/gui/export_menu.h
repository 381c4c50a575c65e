// Pieces the export utilities' option menus and open commands share: menu
// items named after their command numbers, the checked pair that chooses
// binary or text output, and the rule for a usable chosen path.
#pragma once

#include <functional>
#include <string>

#include "export/out_file.h"

class QAction;
class QMenu;
class QObject;

namespace ab::gui {

// An item of MENU owned by OWNER (so it goes with the view), "ctlNUMBER".
QAction* add_menu_command(QMenu* menu, QObject* owner, int number, const char* text);

class OutputFormActions {
public:
    // Adds the two items; CHOOSE runs when the user picks one.
    void add_to(QMenu* menu, QObject* owner, int binary_number, const char* binary_text, int text_number,
                const char* text_text, std::function<void(yx::OutForm)> choose);
    // Checks the item of FORM (before add_to: nothing to show yet).
    void show(yx::OutForm form);

private:
    QAction* binary_ = nullptr;
    QAction* text_ = nullptr;
};

// A path from an open dialog counts when it is at least 3 bytes long and
// has a folder separator after its first byte.
bool usable_chosen_path(const std::string& path);

// The text of a failed export: the engine's, or when it has none, that the
// target could not be created.
std::string export_failure_text(const std::string& message, const std::string& target);

}  // namespace ab::gui
