// The maker dialogs: 131 "FPK maker" for packages and 130 "YXT maker" for
// patches; one class, the variant decides magic, labels and filters.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "package/package.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace pw {

// The dialogs and message boxes a maker opens; tests replace them.
struct MakerHooks {
    std::function<QString(QWidget* parent, const QString& title)> choose_folder;
    std::function<QString(QWidget* parent, const QString& filter)> choose_save;
    std::function<QString(QWidget* parent, const QString& filter)> choose_open;
    std::function<void(QWidget* parent, const QString& caption, const QString& text)> message;
};
MakerHooks standard_maker_hooks();

class MakerDialog : public QDialog {
    Q_OBJECT
public:
    explicit MakerDialog(yx::PackageVariant variant, QWidget* parent = nullptr,
                         MakerHooks hooks = standard_maker_hooks());

    yx::PackageVariant variant() const { return variant_; }
    const QString& source_folder() const { return source_folder_; }
    // Takes a folder as the source, as "select folder..." does.
    void set_source_folder(const QString& folder);
    // The target as typed, with the variant's extension when it has none.
    QString with_extension(const QString& target) const;
    QString listing_text() const;

public slots:
    void select_folder();  // 1004
    void make_file();      // 1005
    void read_file();      // 1009

private:
    QLineEdit* add_edit(int control, int max_length = 0);
    bool take_header(yx::PackageHeader& header);
    bool take_integer(QLineEdit* edit, long long& value);
    void show_listing(const yx::Package& package);
    void report(const yx::Package& package);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    yx::PackageVariant variant_;
    MakerHooks hooks_;
    QString source_folder_;
    QLineEdit* app_name_;
    QLineEdit* major_;
    QLineEdit* minor_;
    QLineEdit* title_;
    QLineEdit* maker_;
    QLineEdit* year_;
    QLineEdit* month_;
    QLineEdit* day_;
    QLineEdit* target_;
    QPlainTextEdit* listing_;
    QLabel* folder_label_;
};

}  // namespace pw
