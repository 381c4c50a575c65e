/*
 * Keeps a table from utility number to factory and gives views their drag and drop. Views register
 * during static initialisation, and create_view looks them up later. For drops, the base class
 * asks takes_path and hands open_paths just the paths that pass.
 */
#include "gui/utility_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <map>

#include "desktop/dropped_paths.h"

namespace ab::gui {

namespace {

std::map<int, ViewFactory>& registry() {
    // Built at the first call, so registrations from other files work whatever order their statics
    // are initialised in.
    static std::map<int, ViewFactory> views;
    return views;
}

}  // namespace

UtilityView::UtilityView(Workbench& wb, int number, QWidget* parent)
    : QWidget(parent), wb_(wb), number_(number) {
    setObjectName(QString("ctl%1").arg(number));
    setAcceptDrops(true);
}

void UtilityView::dragEnterEvent(QDragEnterEvent* event) {
    for (const QString& path : yx::desktop::dropped_paths(event->mimeData()))
        if (takes_path(path)) return event->acceptProposedAction();
    event->ignore();  // the frame may take it
}

void UtilityView::dropEvent(QDropEvent* event) {
    QStringList taken;
    for (const QString& path : yx::desktop::dropped_paths(event->mimeData()))
        if (takes_path(path)) taken << path;
    if (taken.isEmpty()) return event->ignore();
    event->acceptProposedAction();
    open_paths(taken);
}

bool register_view(int number, ViewFactory factory) {
    // A second registration of a number replaces the first.
    registry()[number] = factory;
    return true;
}

UtilityView* create_view(int number, Workbench& wb, QWidget* parent) {
    auto it = registry().find(number);
    if (it != registry().end()) return it->second(wb, parent);
    return new UtilityView(wb, number, parent);  // empty form
}

}  // namespace ab::gui
