/*
 * Shows a dialog that gathers a program image path, an icon bitmap and three text fields, and
 * writes them out as one FXE file. Choosing an icon loads it into icon_ and draws it in the
 * preview, while choosing an image only stores its path, which is read at export. Export copies
 * the fields into a request, checks it, asks for a target and hands the request to the FXE engine;
 * a refusal comes back as a problem that names the field to focus. File dialogs and message boxes
 * go through the hooks, and each file dialog starts in the folder stored by its last use.
 */
#include "gui/stampwright_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include "desktop/desktop_app.h"
#include "desktop/window_keys.h"
#include "pathinfo/path_info.h"

namespace sw {

namespace {

// Qt splits a filter string at ";;" into separate choices and starts with the first, so the order
// here decides the default.
constexpr const char* kImageFilter = "AXF 파일 (*.axf);;BIN 파일 (*.bin);;모든 파일 (*)";
constexpr const char* kIconFilter = "BMP 파일 (*.bmp)";
constexpr const char* kFxeFilter = "FXE 파일 (*.fxe)";
constexpr const char* kSettingKey = "path";
constexpr std::size_t kSettingBuffer = 1024;

// The constructor finds its buttons again by these names, so the format has to be the same for
// setting and searching: 1007 gives "ctl1007".
QString control_name(int number) { return QStringLiteral("ctl%1").arg(number); }
std::string utf8(const QLineEdit* edit) { return edit->text().toUtf8().toStdString(); }
// Counterpart of utf8(): engine texts are UTF-8 in std::string. It goes through c_str(), so a text
// ends at its first NUL.
QString qtext(const std::string& text) { return QString::fromUtf8(text.c_str()); }

}  // namespace

StampwrightHooks standard_stampwright_hooks() {
    StampwrightHooks h;
    h.choose_file = [](QWidget* parent, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    };
    // A dialog that accepts a new name; the window itself asks before an
    // existing file is replaced.
    h.choose_target = [](QWidget* parent, const QString& folder, const QString& filter) {
        QFileDialog dialog(parent, QString(), folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // A typed "game" comes back as "game.fxe", so the existence test in export_fxe() sees the
        // name that will be written.
        dialog.setDefaultSuffix("fxe");
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    h.message = [](QWidget* parent, const QString& caption, const QString& text) {
        // The caption picks the icon: "확인" gives the information box, any other caption, such as
        // "오류", the warning box. Rewording a caption at a call can therefore change its box.
        if (caption == "확인") QMessageBox::information(parent, caption, text);
        else QMessageBox::warning(parent, caption, text);
    };
    h.ask = [](QWidget* parent, const QString& caption, const QString& text) {
        // No is the default button, so pressing Enter keeps the existing file; any answer but Yes
        // counts as a refusal.
        return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    return h;
}

IconPreview::IconPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(control_name(1009));
    setMinimumSize(64, 64);
}

void IconPreview::set_picture(const QImage& picture) {
    picture_ = picture;
    // Only schedules a repaint; paintEvent() draws later from the stored picture. A null picture
    // blanks the area.
    update();
}

void IconPreview::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    // Drawing into rect() scales to the widget without keeping proportions: a 32 x 32 icon on a 64
    // x 64 area is doubled both ways.
    painter.drawImage(rect(), picture_);
}

StampwrightDialog::StampwrightDialog(QWidget* parent, StampwrightHooks hooks)
    : QDialog(parent), hooks_(std::move(hooks)), settings_(yx::kStampwrightSettingsFile) {
    setObjectName("dlg102");
    setWindowTitle("Stampwright - YX40");

    auto* grid = new QGridLayout;
    image_path_ = add_edit(1000);
    // The path edits are disabled so that their text changes only through the "..." buttons and
    // New, which keeps the icon path in step with icon_.
    image_path_->setEnabled(false);
    image_button_ = add_button(1001, "...");
    icon_path_ = add_edit(1002);
    icon_path_->setEnabled(false);
    icon_button_ = add_button(1003, "...");
    title_ = add_edit(1004);
    author_ = add_edit(1005);
    reserved_ = add_edit(1006);
    const struct {
        const char* label;
        QLineEdit* edit;
        QPushButton* button;
    } rows[] = {{"Arm eXecutable File", image_path_, image_button_},
                {"FXE Icon bitmap", icon_path_, icon_button_},
                {"FXE Title", title_, nullptr},
                {"Author Information", author_, nullptr},
                {"Reserved information", reserved_, nullptr}};
    int r = 0;
    for (const auto& row : rows) {
        grid->addWidget(new QLabel(row.label, this), r, 0);
        grid->addWidget(row.edit, r, 1);
        if (row.button) grid->addWidget(row.button, r, 2);
        ++r;
    }
    connect(image_button_, &QPushButton::clicked, this, &StampwrightDialog::choose_image);
    connect(icon_button_, &QPushButton::clicked, this, &StampwrightDialog::choose_icon);

    auto* group = new QGroupBox("  Preview  ", this);
    preview_ = new IconPreview(group);
    auto* group_layout = new QVBoxLayout(group);
    group_layout->addWidget(preview_);

    auto* buttons = new QVBoxLayout;
    connect(add_button(1007, "New"), &QPushButton::clicked, this, &StampwrightDialog::new_fxe);
    connect(add_button(1008, "Export"), &QPushButton::clicked, this, &StampwrightDialog::export_fxe);
    connect(add_button(2, "Exit"), &QPushButton::clicked, this, &QDialog::reject);
    // The lookup relies on the three add_button() calls above having run; a number without a
    // button would put a null into the layout.
    for (int number : {1007, 1008, 2}) buttons->addWidget(findChild<QPushButton*>(control_name(number)));
    buttons->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(group, 1);
    bottom->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    // The system menu's about entry, after a separator: here the window's
    // context menu.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    auto* about = new QAction("Stampwright 정보(&A)...", this);
    about->setObjectName("cmd16");
    about->setShortcut(QKeySequence(Qt::Key_F1));
    connect(about, &QAction::triggered, this, &StampwrightDialog::show_about);
    // The context menu lists the window's actions in the order they are added, so the separator
    // has to go first.
    addAction(separator);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // The usual keys: open the program image, export.
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this, &StampwrightDialog::choose_image);
    for (const QKeySequence& keys : {QKeySequence("Ctrl+E"), QKeySequence(QKeySequence::Save)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &StampwrightDialog::export_fxe);
    // Without this a focused line edit may take Ctrl+E as its own editing key on some platforms.
    yx::desktop::give_keys_to_window(this, {QKeySequence("Ctrl+E")});  // from the text fields too
    resize(480, 320);
}

QLineEdit* StampwrightDialog::add_edit(int control) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(control_name(control));
    return edit;
}

QPushButton* StampwrightDialog::add_button(int control, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(control_name(control));
    // Push buttons in a QDialog are auto-default; left so, Enter in a text field would click one
    // of them.
    button->setAutoDefault(false);
    return button;
}

std::string StampwrightDialog::folder_setting(const char* value) const {
    return settings_.read(kSettingKey, value, kSettingBuffer);
}

void StampwrightDialog::choose_image() {
    QString path = hooks_.choose_file(this, qtext(folder_setting("axfpath")), kImageFilter);
    if (path.isEmpty()) return;
    std::string chosen = path.toUtf8().toStdString();
    // Only the folder is remembered, and only after a real choice; cancelling leaves both the
    // setting and the shown path alone.
    settings_.write(kSettingKey, "axfpath", yx::folder_of(chosen));
    image_path_->setText(path);
    // A warning, not a refusal: the ELF path is already set and stays in the field.
    if (yx::is_elf_file(chosen)) hooks_.message(this, "확인", yx::kFxeElfWarning);
}

void StampwrightDialog::choose_icon() {
    QString path = hooks_.choose_file(this, qtext(folder_setting("icopath")), kIconFilter);
    if (path.isEmpty()) return;
    std::string chosen = path.toUtf8().toStdString();
    // Stored before the load, so the next dialog opens in this folder even if the bitmap is
    // refused.
    settings_.write(kSettingKey, "icopath", yx::folder_of(chosen));
    drop_icon();
    yx::FxeProblem problem = icon_.load(chosen);
    if (!problem.ok()) {
        // After a failed load the icon, preview and path are all emptied, so export cannot send a
        // path that belongs to no loaded icon. The previous icon is not restored.
        drop_icon();
        icon_path_->clear();
        hooks_.message(this, "오류", qtext(problem.message));
        return;
    }
    preview_->set_picture(icon_picture());
    icon_path_->setText(path);
}

// The icon's own indices through the BMP's palette, top row first.
QImage StampwrightDialog::icon_picture() const {
    const yx::BmpImage* bmp = icon_.bmp();
    if (!bmp) return {};
    const yx::PixelRows rows = bmp->pixel_rows();
    QImage picture(rows.width, rows.height, QImage::Format_Indexed8);
    // All 256 entries start black, so a pixel index past a short palette still has a colour: with
    // 16 palette entries, indices 16 to 255 show black.
    QList<QRgb> colours(256, qRgb(0, 0, 0));
    const auto& palette = bmp->display_palette();
    for (std::size_t i = 0; i < palette.size() && i < 256; ++i)
        colours[int(i)] = qRgb(palette[i].r, palette[i].g, palette[i].b);
    picture.setColorTable(colours);
    for (int y = 0; y < rows.height; ++y) {
        // The BMP rows lie bottom-up: with height 32, y = 0 reads row 31 and y = 31 reads row 0.
        // Only width bytes are copied, since stride and the QImage's own line length may be padded
        // differently.
        const std::uint8_t* src = rows.data + std::size_t(rows.height - 1 - y) * rows.stride;
        std::copy(src, src + rows.width, picture.scanLine(y));
    }
    return picture;
}

void StampwrightDialog::drop_icon() {
    icon_.clear();
    preview_->set_picture({});
}

void StampwrightDialog::new_fxe() {
    drop_icon();
    for (QLineEdit* edit : {image_path_, icon_path_, title_, author_, reserved_}) edit->clear();
    image_button_->setFocus();  // edit 1000 is disabled; its button takes the focus
}

// Shows the refusal and moves the focus to the field it names; the two
// disabled path edits hand it to their "..." buttons.
void StampwrightDialog::refuse(const yx::FxeProblem& problem) {
    // The box is shown first because it is modal; the focus is set once it has closed. A problem
    // that names none of these fields leaves the focus where it was.
    hooks_.message(this, "오류", qtext(problem.message));
    switch (problem.field) {
    case yx::FxeField::Image: image_button_->setFocus(); break;
    case yx::FxeField::Icon: icon_button_->setFocus(); break;
    case yx::FxeField::Title: title_->setFocus(); break;
    case yx::FxeField::Author: author_->setFocus(); break;
    case yx::FxeField::Reserved: reserved_->setFocus(); break;
    default: break;
    }
}

void StampwrightDialog::export_fxe() {
    yx::FxeRequest request;
    request.image_path = utf8(image_path_);
    request.icon_path = utf8(icon_path_);
    // The request borrows the dialog's icon by pointer; icon_ must not be changed until
    // write_fxe() has returned.
    request.icon = &icon_;
    request.title = utf8(title_);
    request.author = utf8(author_);
    request.reserved = utf8(reserved_);
    yx::FxeProblem problem = yx::check_fxe_request(request);
    // An image the scramble cannot take is refused before a target is asked.
    yx::FxeImage image;
    // Read only as a test: write_fxe() below gets the request with the path, not this image.
    if (problem.ok()) problem = yx::read_fxe_image(request.image_path, image);
    if (!problem.ok()) return refuse(problem);

    QString target = hooks_.choose_target(this, qtext(folder_setting("fxepath")), kFxeFilter);
    if (target.isEmpty()) return;
    std::string chosen = target.toUtf8().toStdString();
    // Remembered before the overwrite question, so answering No still keeps the folder for next
    // time.
    settings_.write(kSettingKey, "fxepath", yx::folder_of(chosen));
    // An existing file is replaced only when the user says so, and a
    // written file is reported: nothing else shows that the export ran.
    if (yx::file_exists(chosen) &&
        !hooks_.ask(this, "확인", QString("같은 이름의 파일이 존재합니다.\n%1\n바꾸시겠습니까?").arg(target)))
        return;
    problem = yx::write_fxe(chosen, request);
    if (!problem.ok()) return refuse(problem);
    hooks_.message(this, "확인", QString("%1\nFXE 파일을 만들었습니다").arg(target));
}

void StampwrightDialog::show_about() {
    AboutDialog about(this);
    about.exec();
}

int stampwright_gui_main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Stampwright");
    yx::desktop::prepare_application(app);
    StampwrightDialog dialog;
    // exec() runs its own event loop, so app.exec() is not needed. The dialog is declared after
    // app and thus destroyed before it, as Qt requires of widgets.
    dialog.exec();
    return 0;
}

}  // namespace sw
