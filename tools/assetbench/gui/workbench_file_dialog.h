// Workbench file dialog (134): the utilities' own file chooser. It lists one
// folder through a filter, lets the user move between folders and pick one
// or several files, and forces the filter's extension on a typed name.
#pragma once

#include <QDialog>
#include <QStringList>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace ab::gui {

class WorkbenchFileDialog : public QDialog {
    Q_OBJECT
public:
    // several: open mode, several items may be selected; otherwise save
    // mode with one item.
    WorkbenchFileDialog(QWidget* parent, const QString& title, const QString& folder,
                        const QString& filter, bool several);

    void set_initial_name(const QString& name);
    void set_name_editable(bool editable);

    QString current_folder() const { return current_; }
    QString result_names() const { return result_; }
    // The user moved away from the start folder (exact comparison).
    bool folder_changed() const { return start_ != current_; }

    // The patterns of the file-type list, in the filter's order.
    const QStringList& patterns() const { return patterns_; }
    // Names shown in the list, in list order.
    QStringList listed_names() const;

    // What the user can do, also used by tests.
    void set_current_folder(const QString& folder);
    void choose_type(int index);
    void select_names(const QStringList& names);
    void activate(const QString& name);  // double click / Enter
    bool press_ok();                     // true when the dialog ended with OK
    void press_cancel();

    QListWidget* list() const { return list_; }
    QLineEdit* name_edit() const { return name_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void parse_filter(const QString& filter);
    void fill_list();
    void collect_selection();
    QString pattern_extension() const;
    void on_activated(QListWidgetItem* item);

    QString start_;
    QString current_;
    QString result_;
    QStringList patterns_;
    bool several_;
    bool editable_ = true;
    bool name_from_list_ = false;  // the name was picked in the list, not typed
    QLabel* path_label_;
    QListWidget* list_;
    QLineEdit* name_;
    QComboBox* types_;
};

}  // namespace ab::gui
