/*
 * Creates numbered menu items, keeps the binary/text check marks in step with the chosen form, and
 * holds two small path and message rules for exports.
 */
#include "gui/export_menu.h"

#include <QAction>
#include <QMenu>

#include "export/outcome.h"

namespace ab::gui {

QAction* add_menu_command(QMenu* menu, QObject* owner, int number, const char* text) {
    QAction* a = new QAction(text, owner);
    a->setObjectName(QString("ctl%1").arg(number));
    menu->addAction(a);
    return a;
}

void OutputFormActions::add_to(QMenu* menu, QObject* owner, int binary_number, const char* binary_text,
                               int text_number, const char* text_text,
                               std::function<void(yx::OutForm)> choose) {
    binary_ = add_menu_command(menu, owner, binary_number, binary_text);
    text_ = add_menu_command(menu, owner, text_number, text_text);
    binary_->setCheckable(true);
    text_->setCheckable(true);
    QObject::connect(binary_, &QAction::triggered, owner, [choose] { choose(yx::OutForm::Binary); });
    QObject::connect(text_, &QAction::triggered, owner, [choose] { choose(yx::OutForm::Text); });
}

void OutputFormActions::show(yx::OutForm form) {
    // setChecked() does not emit triggered, so showing a form never calls CHOOSE again.
    if (binary_) binary_->setChecked(form == yx::OutForm::Binary);
    if (text_) text_->setChecked(form == yx::OutForm::Text);
}

bool usable_chosen_path(const std::string& path) {
    // The search starts at index 1, so a leading slash alone does not count: "/a/b" passes, "/abc"
    // and "/a" do not.
    return path.size() >= 3 && path.find('/', 1) != std::string::npos;
}

std::string export_failure_text(const std::string& message, const std::string& target) {
    return message.empty() ? yx::msg_cannot_create(target) : message;
}

}  // namespace ab::gui
