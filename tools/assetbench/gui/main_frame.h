// The workbench frame: menu 128, the toolbar, the status bar and one
// utility view at a time. The storage-medium question is asked while the
// frame is built; its answer holds for the whole run.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <map>

#include "gui/utility_view.h"
#include "gui/workbench.h"

class QAction;
class QActionGroup;
class QStackedWidget;
class QToolBar;

namespace ab::gui {

// One row of the utility table: view number, menu command, menu text,
// window title suffix (empty for the plain title), option menu number.
struct UtilityInfo {
    int number;
    int command;
    const char* menu_text;
    const char* title;
    int option_menu;  // 0: none
};
const std::vector<UtilityInfo>& utilities();
const UtilityInfo* utility_by_number(int number);

inline constexpr int kStartView = 101;

class MainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Builds the frame and asks for the medium mode (prompts().choose_medium).
    MainFrame();
    ~MainFrame() override;

    Workbench& workbench() { return wb_; }
    int current_utility() const { return current_; }
    UtilityView* active_view() const { return active_; }
    // The "옵션" popup when the current utility has one.
    QMenu* option_menu() const;
    QAction* command(int number) const;

    // Switches to the utility with this view number.
    void switch_to(int number);

    // The settings dialogs of the utility menu.
    void serial_settings();
    void default_palette();
    void sample_rate_finder();
    void about();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_menu();
    void build_bars();
    void place_restored();
    QAction* add_command(QMenu* menu, int number, const QString& text);

    Workbench wb_;
    int current_ = kStartView;
    QStackedWidget* stack_ = nullptr;
    UtilityView* start_view_ = nullptr;
    UtilityView* active_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QActionGroup* utility_group_ = nullptr;
    std::map<int, QAction*> commands_;
};

}  // namespace ab::gui
