#include "gui/utility_view.h"

#include <map>

namespace ab::gui {

namespace {

std::map<int, ViewFactory>& registry() {
    static std::map<int, ViewFactory> views;
    return views;
}

}  // namespace

UtilityView::UtilityView(Workbench& wb, int number, QWidget* parent)
    : QWidget(parent), wb_(wb), number_(number) {
    setObjectName(QString("ctl%1").arg(number));
}

bool register_view(int number, ViewFactory factory) {
    registry()[number] = factory;
    return true;
}

UtilityView* create_view(int number, Workbench& wb, QWidget* parent) {
    auto it = registry().find(number);
    if (it != registry().end()) return it->second(wb, parent);
    return new UtilityView(wb, number, parent);  // empty form
}

}  // namespace ab::gui
