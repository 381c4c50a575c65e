#include "gui/workbench_file_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include "gui/prompts.h"

namespace ab::gui {

namespace {

enum Role { kPathRole = Qt::UserRole, kDirRole, kSizeRole };

// Icons by kind: folders, programs, pictures, music, effects, compressed
// sound, text, anything else.
QIcon kind_icon(const QStyle* style, bool dir, const QString& name) {
    if (dir) return style->standardIcon(QStyle::SP_DirIcon);
    QString ext = QFileInfo(name).suffix().toLower();
    if (ext == "gxf" || ext == "axf") return style->standardIcon(QStyle::SP_ComputerIcon);
    if (ext == "yxg" || ext == "bmp" || ext == "pcx") return style->standardIcon(QStyle::SP_FileDialogContentsView);
    if (ext == "sbg" || ext == "mid") return style->standardIcon(QStyle::SP_MediaPlay);
    if (ext == "sef" || ext == "wav") return style->standardIcon(QStyle::SP_MediaVolume);
    if (ext == "smp" || ext == "mp3") return style->standardIcon(QStyle::SP_DriveCDIcon);
    if (ext == "txt") return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    return style->standardIcon(QStyle::SP_FileIcon);
}

// The parent of a folder, or empty for the root.
QString parent_folder(QString folder) {
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    int slash = folder.lastIndexOf('/');
    if (slash < 0 || folder == "/") return {};
    return slash == 0 ? QString("/") : folder.left(slash);
}

}  // namespace

WorkbenchFileDialog::WorkbenchFileDialog(QWidget* parent, const QString& title,
                                         const QString& folder, const QString& filter, bool several)
    : QDialog(parent), start_(folder), current_(folder), several_(several) {
    setObjectName("ctl134");
    setWindowTitle(title);
    resize(520, 400);
    auto* grid = new QGridLayout(this);
    // The list sits 15 pixels in from the sides, 40 from the top and 76
    // from the bottom; the path row and the name rows fill those bands.
    grid->setContentsMargins(15, 8, 15, 8);
    auto* path_caption = new QLabel("PATH", this);
    path_label_ = new QLabel(folder, this);
    path_label_->setObjectName("ctl1008");
    auto* folder_button = new QPushButton("......", this);
    folder_button->setObjectName("ctl1012");
    grid->addWidget(path_caption, 0, 0);
    grid->addWidget(path_label_, 0, 1);
    grid->addWidget(folder_button, 0, 2);

    list_ = new QListWidget(this);
    list_->setObjectName("ctl106");
    list_->setViewMode(QListView::ListMode);
    list_->setSortingEnabled(true);
    list_->setSelectionMode(several ? QAbstractItemView::ExtendedSelection
                                    : QAbstractItemView::SingleSelection);
    grid->addWidget(list_, 1, 0, 1, 3);

    name_ = new QLineEdit(this);
    name_->setObjectName("ctl1010");
    types_ = new QComboBox(this);
    types_->setObjectName("ctl1011");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("ctl1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("ctl2");
    grid->addWidget(new QLabel("파일 이름", this), 2, 0);
    grid->addWidget(name_, 2, 1);
    grid->addWidget(ok, 2, 2);
    grid->addWidget(new QLabel("파일 타입", this), 3, 0);
    grid->addWidget(types_, 3, 1);
    grid->addWidget(cancel, 3, 2);

    parse_filter(filter);
    types_->setCurrentIndex(0);
    fill_list();

    connect(folder_button, &QPushButton::clicked, this, [this] {
        QString chosen = prompts().choose_folder(this, "폴더 변경", current_);
        if (!chosen.isEmpty()) set_current_folder(chosen);
    });
    connect(types_, &QComboBox::activated, this, &WorkbenchFileDialog::choose_type);
    connect(list_, &QListWidget::itemSelectionChanged, this, &WorkbenchFileDialog::collect_selection);
    connect(list_, &QListWidget::itemActivated, this, &WorkbenchFileDialog::on_activated);
    // The list passes Enter on to the dialog after activating an item, where
    // the default button would accept it: a folder entered with Enter would
    // end the dialog. The list's Enter is handled here instead.
    list_->installEventFilter(this);
    connect(ok, &QPushButton::clicked, this, &WorkbenchFileDialog::press_ok);
    connect(cancel, &QPushButton::clicked, this, &WorkbenchFileDialog::press_cancel);
    // A typed name is the user's own; one taken from the list belongs to
    // the folder it was picked in.
    connect(name_, &QLineEdit::textEdited, this, [this] { name_from_list_ = false; });
    // Typing goes to the name; Enter there is OK.
    name_->setFocus();
}

void WorkbenchFileDialog::set_initial_name(const QString& name) {
    if (!name.isEmpty()) name_->setText(name);
    name_from_list_ = false;
}

void WorkbenchFileDialog::set_name_editable(bool editable) {
    editable_ = editable;
    name_->setEnabled(editable);
}

// "description|pattern|description|pattern||": each description becomes an
// entry of the type list, its pattern the filter at the same position.
void WorkbenchFileDialog::parse_filter(const QString& filter) {
    QStringList parts = filter.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() || parts[i + 1].isEmpty()) break;
        types_->addItem(parts[i]);
        patterns_ << parts[i + 1];
    }
    if (patterns_.isEmpty()) {
        types_->addItem("모든파일 (*.*)");
        patterns_ << "*.*";
    }
}

QString WorkbenchFileDialog::pattern_extension() const {
    int index = types_->currentIndex();
    QString pattern = index >= 0 && index < patterns_.size() ? patterns_[index] : "*.*";
    int dot = pattern.indexOf('.');
    return dot < 0 ? QString("*") : pattern.mid(dot + 1);
}

void WorkbenchFileDialog::fill_list() {
    path_label_->setText(current_);
    list_->clear();
    const QString ext = pattern_extension();
    QString parent = parent_folder(current_);
    if (!parent.isEmpty()) {
        auto* up = new QListWidgetItem(kind_icon(style(), true, ".."), "..");
        up->setData(kPathRole, parent);
        up->setData(kDirRole, true);
        up->setData(kSizeRole, 0);
        list_->addItem(up);
    }
    QDir dir(current_);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        bool is_dir = e.isDir();
        if (!is_dir && ext != "*") {
            QString name = e.fileName();
            int dot = name.lastIndexOf('.');
            QString own = dot < 0 ? QString() : name.mid(dot + 1);
            if (own.compare(ext, Qt::CaseInsensitive) != 0) continue;
        }
        auto* item = new QListWidgetItem(kind_icon(style(), is_dir, e.fileName()), e.fileName());
        item->setData(kPathRole, e.absoluteFilePath());
        item->setData(kDirRole, is_dir);
        item->setData(kSizeRole, is_dir ? 0 : e.size());
        list_->addItem(item);
    }
}

QStringList WorkbenchFileDialog::listed_names() const {
    QStringList names;
    for (int i = 0; i < list_->count(); ++i) names << list_->item(i)->text();
    return names;
}

// A name picked from the list of the folder left does not follow into the
// next one (OK would name a file that is not there); a typed one does.
void WorkbenchFileDialog::set_current_folder(const QString& folder) {
    current_ = folder;
    if (name_from_list_) name_->clear();
    name_from_list_ = false;
    fill_list();
}

void WorkbenchFileDialog::choose_type(int index) {
    types_->setCurrentIndex(index);
    fill_list();
}

void WorkbenchFileDialog::select_names(const QStringList& names) {
    list_->clearSelection();
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        if (names.contains(item->text())) item->setSelected(true);
    }
    collect_selection();
}

// The selected file items' names, in list order, joined by '|'; folders are
// skipped.
void WorkbenchFileDialog::collect_selection() {
    if (!editable_) return;
    QStringList names;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        if (item->isSelected() && !item->data(kDirRole).toBool()) names << item->text();
    }
    if (names.isEmpty()) return;
    name_->setText(names.join('|'));
    name_from_list_ = true;
}

void WorkbenchFileDialog::activate(const QString& name) {
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->text() == name) return on_activated(list_->item(i));
}

void WorkbenchFileDialog::on_activated(QListWidgetItem* item) {
    if (!item) return;
    if (item->data(kDirRole).toBool()) {
        // Folders are entered; the dialog stays open.
        set_current_folder(item->data(kPathRole).toString());
        if (list_->count() > 0) list_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        return;
    }
    if (!item->isSelected()) {
        list_->clearSelection();
        item->setSelected(true);
    }
    collect_selection();
    press_ok();
}

bool WorkbenchFileDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            on_activated(list_->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool WorkbenchFileDialog::press_ok() {
    QString text = name_->text().trimmed();
    if (text.isEmpty()) {
        press_cancel();
        return false;
    }
    // A typed folder (relative to the current one, or a full path) is
    // entered, as a desktop file dialog does; it is never a file's name.
    const QFileInfo typed(QDir(current_).filePath(text));
    if (!text.contains('|') && typed.isDir()) {
        set_current_folder(QDir::cleanPath(typed.absoluteFilePath()));
        name_->clear();
        return false;
    }
    // A typed path to a file, full or relative to the current folder: its
    // folder becomes the current one and its last part the name, so the
    // caller's folder + name is the path the user typed.
    if (!text.contains('|') && text.contains('/')) {
        const QString folder = QDir::cleanPath(typed.absolutePath());
        if (!QFileInfo(folder).isDir()) {
            show_message(this, folder + "\n폴더를 찾을 수 없습니다", "오류", MsgIcon::Error);
            return false;
        }
        name_from_list_ = false;
        set_current_folder(folder);
        text = typed.fileName();
        name_->setText(text);
    }
    // A single typed name takes the extension of the current file type,
    // except in open mode when it names a file that is there as typed
    // ("big.bmp" under the PCX type would otherwise become a missing
    // "big.pcx" and be dropped without a word).
    QString ext = pattern_extension();
    const bool existing = several_ && QFileInfo(QDir(current_).filePath(text)).isFile();
    if (!text.contains('|') && ext != "*" && !existing) {
        int dot = text.lastIndexOf('.');
        text = (dot < 0 ? text + "." : text.left(dot + 1)) + ext;
    }
    // In open mode a single name must be there: one that is not is named,
    // rather than dropped by the caller without a word. (Of several picked
    // names the utility reports or skips each as it takes them.)
    if (several_ && !text.contains('|') && !QFileInfo(QDir(current_).filePath(text)).isFile()) {
        show_message(this, QDir(current_).filePath(text) + "\n파일을 찾을 수 없습니다", "오류", MsgIcon::Error);
        return false;
    }
    result_ = text;
    accept();
    return true;
}

void WorkbenchFileDialog::press_cancel() {
    result_.clear();
    reject();
}

}  // namespace ab::gui
