// A utility view of the workbench: a form filling the frame's client area.
// Each utility (font 131, image 152, sound 149, card 153, GXF 157, sound
// font 176) registers a factory for its number in its own gui/*.cpp file
// with AB_REGISTER_VIEW; the frame creates the view when the utility is
// chosen and destroys it when another one is. A number with no registered
// view gets an empty form.
#pragma once

#include <QWidget>

#include "gui/workbench.h"

class QMenu;

namespace ab::gui {

class UtilityView : public QWidget {
    Q_OBJECT
public:
    UtilityView(Workbench& wb, int number, QWidget* parent);
    int number() const { return number_; }

    // Runs once, after the frame made the view active and showed it.
    virtual void first_showing() {}
    // Fills the frame's "옵션" popup for utilities that have an option menu;
    // actions should be children of the view, so they go with it.
    virtual void fill_option_menu(QMenu* menu) { (void)menu; }
    // True while the view waits for a request that must end before the
    // view may go (the frame then neither switches nor closes).
    virtual bool busy() const { return false; }
    // The view holds a list the user made (pictures, files to send), which
    // a switch to another utility would drop.
    virtual bool has_work() const { return false; }
    // Asks a busy view to end its request.
    virtual void cancel_request() {}

    // Files handed over by the desktop, dropped on the view or picked from
    // the recent-file list; true when the view took any of them.
    virtual bool open_paths(const QStringList& paths) {
        (void)paths;
        return false;
    }
    // Whether the view takes a dragged file or folder (so the pointer
    // shows whether a drop would do anything).
    virtual bool takes_path(const QString& path) const {
        (void)path;
        return false;
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

protected:
    Workbench& wb_;

private:
    int number_;
};

using ViewFactory = UtilityView* (*)(Workbench& wb, QWidget* parent);

// Registers the factory of a utility number; used through AB_REGISTER_VIEW.
bool register_view(int number, ViewFactory factory);
// The registered view of a number, or an empty form.
UtilityView* create_view(int number, Workbench& wb, QWidget* parent);

}  // namespace ab::gui

#define AB_VIEW_CONCAT2(a, b) a##b
#define AB_VIEW_CONCAT(a, b) AB_VIEW_CONCAT2(a, b)
#define AB_REGISTER_VIEW(number, ViewClass)                                                  \
    static const bool AB_VIEW_CONCAT(ab_view_registered_, __LINE__) = ::ab::gui::register_view( \
        number, [](::ab::gui::Workbench& wb, QWidget* parent) -> ::ab::gui::UtilityView* {    \
            return new ViewClass(wb, parent);                                                \
        })
