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

    // Opens files as a view does (recent-file list, drops on the empty
    // window): the current view when it takes them, else the utility for
    // their kind.
    void open_files(const QStringList& paths);
    // The utility that opens a file of this kind.
    static int utility_for(const QString& path);

    // The settings dialogs of the utility menu.
    void serial_settings();
    void default_palette();
    void sample_rate_finder();
    void about();

protected:
    void closeEvent(QCloseEvent* event) override;
    void close_when_idle();
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_menu();
    void build_bars();
    void place_restored();
    void fill_recent_menu();
    void add_shortcuts(QMenu* options);
    QAction* add_command(QMenu* menu, int number, const QString& text);

    Workbench wb_;
    int current_ = kStartView;
    QStackedWidget* stack_ = nullptr;
    UtilityView* start_view_ = nullptr;
    UtilityView* active_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QActionGroup* utility_group_ = nullptr;
    std::map<int, QAction*> commands_;
    QMenu* file_menu_ = nullptr;
    QAction* recent_anchor_ = nullptr;  // the recent files go before it
    std::vector<QAction*> recent_actions_;
};

}  // namespace ab::gui
