/*
 * Keeps a list of opened pictures with a form that shows one of them, and writes entries out
 * beside their source pictures. entries_ holds the data in the order of adding, while the
 * drop-down list shows the names sorted; the entry number stored with an item ties the two
 * together. Paths from the file dialog and from the main window meet in add_paths, which appends
 * the pictures, rebuilds the list and shows the last addition. Edits in the form reach an entry
 * only through accept_fields, and an export reads the entry, not the form. palette_registered must
 * succeed before an export, because it fills palette_path_.
 */
#include "gui/image_util_view.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "gui/picture_image.h"
#include "gui/picture_preview.h"
#include "gui/progress_dialog.h"
#include "gui/prompts.h"
#include "gui/same_name_dialog.h"
#include "gui/workbench_file_dialog.h"
#include "gui/export_menu.h"
#include "image/export_name.h"
#include "pathinfo/path_info.h"

namespace ab::gui {

namespace {

constexpr int kBmp = 1;
constexpr int kPcx = 2;
// Entry numbers share these 16 bits, so the test in remove_selected relies on them staying within
// 0 to 0x7FFF.
constexpr std::uint16_t kNoItem = 0x8000;  // bit 15: no item selected

// Number edits and texts of the form, with their captions.
struct Field {
    // Becomes the object name, 1036 giving "ctl1036", by which edit() and text() find the widget
    // again.
    int number;
    const char* caption;
    // True makes a QLineEdit, false a QLabel; clear_fields relies on the same flag to pick the
    // right lookup.
    bool edit;
};
const Field kFields[] = {
    {1029, "File Size", false}, {1030, "Width", false},    {1031, "Height", false},
    {1036, "X offset", true},   {1037, "Y offset", true},  {1038, "X frame", true},
    {1039, "Y frame", true},    {1040, "Frame W", true},   {1041, "Frame H", true},
    {1042, "Total", true},
};

// Decimal conversion of a field: text that is not a number reads as 0.
long number_of(const QString& text) {
    bool ok = false;
    // The whole text must parse: " 12 " gives 12 after trimming, but "12px" and an empty field
    // give 0.
    long v = text.trimmed().toLong(&ok);
    return ok ? v : 0;
}

// Puts the text in by plain replacement, so percent signs inside a path are not read as format
// codes.
QString fmt(const char* format, const std::string& s) {
    QString f = QString::fromUtf8(format);
    return f.replace("%s", qs(s));
}

}  // namespace

ImageUtilView::ImageUtilView(Workbench& wb, QWidget* parent) : UtilityView(wb, 152, parent) {
    auto* grid = new QGridLayout(this);
    list_ = new QComboBox(this);
    list_->setObjectName("ctl1026");
    list_->setMinimumWidth(180);
    grid->addWidget(new QLabel("Image List", this), 0, 0);
    grid->addWidget(list_, 0, 1, 1, 3);

    auto* info = new QGroupBox("Information", this);
    auto* form = new QGridLayout(info);
    int row = 0;
    auto* kind = new QLabel(info);
    kind->setObjectName("ctl1044");
    form->addWidget(new QLabel("Kind", info), row, 0);
    form->addWidget(kind, row++, 1);
    auto* name = new QLineEdit(info);
    name->setObjectName("ctl1035");
    form->addWidget(new QLabel("Name", info), row, 0);
    form->addWidget(name, row++, 1);
    for (const Field& f : kFields) {
        QWidget* w = f.edit ? static_cast<QWidget*>(new QLineEdit(info)) : new QLabel(info);
        w->setObjectName(QString("ctl%1").arg(f.number));
        form->addWidget(new QLabel(f.caption, info), row, 0);
        form->addWidget(w, row++, 1);
    }
    grid->addWidget(info, 1, 0, 1, 2);

    preview_ = new PicturePreview(this, false);
    preview_->setObjectName("ctl1052");
    preview_->setMinimumSize(320, 240);
    grid->addWidget(preview_, 1, 2, 1, 2);

    struct ButtonDef {
        int number;
        const char* text;
        void (ImageUtilView::*slot)();
    };
    // The slots take no arguments; the checked flag that clicked carries is dropped by the
    // connection.
    const ButtonDef buttons[] = {{1034, "Auto", &ImageUtilView::auto_frames},
                                 {1032, "Accept", &ImageUtilView::accept_fields},
                                 {1033, "Default", &ImageUtilView::show_default},
                                 {1043, "Remove", &ImageUtilView::remove_selected}};
    auto* row_of_buttons = new QHBoxLayout;
    for (const ButtonDef& b : buttons) {
        auto* button = new QPushButton(b.text, this);
        button->setObjectName(QString("ctl%1").arg(b.number));
        connect(button, &QPushButton::clicked, this, b.slot);
        row_of_buttons->addWidget(button);
    }
    row_of_buttons->addStretch(1);
    grid->addLayout(row_of_buttons, 2, 0, 1, 4);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(3, 1);
    // activated comes only from the user's own pick, also when the same item is picked again,
    // which reloads its fields. Setting the index from code does not lead back into choose.
    connect(list_, &QComboBox::activated, this, &ImageUtilView::choose);
    // Has to come after the widgets are built, since it looks them up by name and uses the results
    // without a null check.
    clear_fields();
}

ImageUtilView::~ImageUtilView() = default;

// The lookup goes by type as well as name, so it returns null for a number whose widget is a
// label. show_entry and accept_fields use that null to fall back to text().
QLineEdit* ImageUtilView::edit(int number) const {
    return findChild<QLineEdit*>(QString("ctl%1").arg(number));
}

QLabel* ImageUtilView::text(int number) const {
    return findChild<QLabel*>(QString("ctl%1").arg(number));
}

bool ImageUtilView::has_preview() const { return !preview_->image().isNull(); }

// The actions belong to the view, not to the menu, so they go away with the view. Their object
// names matter outside this class: MainFrame::add_shortcuts matches "ctl32785" and "ctl32787" to
// attach the open and export keys.
void ImageUtilView::fill_option_menu(QMenu* menu) {
    auto add = [&](int number, const char* label, void (ImageUtilView::*slot)()) {
        QAction* a = new QAction(label, this);
        a->setObjectName(QString("ctl%1").arg(number));
        // The two output form items pass no slot, because set_form needs an argument; they are
        // connected through lambdas below.
        if (slot) connect(a, &QAction::triggered, this, slot);
        menu->addAction(a);
        return a;
    };
    add(32786, "새 작업", &ImageUtilView::new_job);
    menu->addSeparator();
    binary_action_ = add(32805, "바이너리 파일로 출력", nullptr);
    text_action_ = add(32806, "텍스트 파일로 출력", nullptr);
    binary_action_->setCheckable(true);
    text_action_->setCheckable(true);
    connect(binary_action_, &QAction::triggered, this, [this] { set_form(yx::OutputForm::Binary); });
    connect(text_action_, &QAction::triggered, this, [this] { set_form(yx::OutputForm::Text); });
    menu->addSeparator();
    add(32785, "이미지 파일 열기", &ImageUtilView::add_pictures);
    add(32787, "Selected File Export", &ImageUtilView::export_selected);
    add(32788, "All Files Export", &ImageUtilView::export_all);
    // Brings the check marks in line with the form already in force, as the new actions start
    // unchecked.
    set_form(form_);
}

// Keeps exactly one of the two items checked without an action group. Clicking the item that is
// already checked first unchecks it, and the call made by that click checks it again. setChecked
// does not emit triggered, so there is no recursion. The null tests allow a call before the menu
// has been filled.
void ImageUtilView::set_form(yx::OutputForm form) {
    form_ = form;
    if (binary_action_) binary_action_->setChecked(form == yx::OutputForm::Binary);
    if (text_action_) text_action_->setChecked(form == yx::OutputForm::Text);
}

// The standard palette counts as registered when its setting is longer
// than 2 bytes and names an existing file; its path is kept for exports.
bool ImageUtilView::palette_registered() {
    // Read afresh on each call, so a palette chosen through MainFrame::default_palette counts from
    // the next export on. On failure palette_path_ keeps its former value, which is why the export
    // commands stop on false.
    std::string path = wb_.settings.read("etc", "paldft");
    if (path.size() <= 2 || !yx::file_exists(path)) return false;
    palette_path_ = path;
    return true;
}

// Called by MainFrame::switch_to once the view is on the stack and its menu is filled. A missing
// palette only brings a notice here; pictures can still be added and edited, and the export
// commands check again.
void ImageUtilView::first_showing() {
    counter_ = 0;
    entries_.clear();
    clear_fields();
    if (!palette_registered())
        show_message(this, "YX40 Palette 파일을 등록하지 않았습니다", "확인", MsgIcon::Information);
}

void ImageUtilView::clear_fields() {
    for (const Field& f : kFields) {
        if (f.edit) edit(f.number)->setText("0");
        else text(f.number)->setText("0");
    }
    // Empties only the widget; entries_ stays, which lets refill_list start from here and insert
    // the names again.
    list_->clear();
    edit(1035)->clear();
    text(1044)->clear();
}

void ImageUtilView::drop_preview() {
    bmp_preview_.reset();
    pcx_preview_.reset();
    preview_->set_image(QImage());
}

void ImageUtilView::new_job() {
    entries_.clear();
    // Numbering may start again at 0 only because no entry is left that could hold the same
    // number.
    counter_ = 0;
    drop_preview();
    clear_fields();
    update();
    list_->setFocus();
}

// The sorted drop-down list: names in order ignoring case, each carrying
// its entry number.
void ImageUtilView::insert_sorted(const QString& name, int number) {
    int at = 0;
    while (at < list_->count() && list_->itemText(at).compare(name, Qt::CaseInsensitive) <= 0) ++at;
    // Equal names go after the ones already there. With "a" and "c" listed, "B" goes in at index
    // 1. The number travels as item data because the index says nothing about the position in
    // entries_.
    list_->insertItem(at, name, number);
}

void ImageUtilView::refill_list() {
    clear_fields();
    QSignalBlocker quiet(list_);
    for (const ImageEntry& e : entries_) insert_sorted(qs(e.name), e.number);
    // Qt makes the first item inserted into an empty combo box the current one, so without this
    // line an entry would count as selected while the fields show zeros.
    list_->setCurrentIndex(-1);  // nothing chosen until the user picks
}

void ImageUtilView::add_pictures() {
    std::string remembered = wb_.settings.read("ImageUtil", "opensrc");
    WorkbenchFileDialog dialog(this, "이미지 파일", qs(remembered),
                               "PCX 파일 (*.pcx)|*.pcx|BMP 파일 (*.bmp)|*.bmp||", true);
    dialog.set_initial_name("");
    dialog.choose_type(1);  // BMP, the common case
    if (!prompts().run_file_dialog(this, dialog)) return;

    std::string folder = ss(dialog.current_folder());
    // Written before the slash is added below, so the stored folder has the same form as the one
    // it is compared with next time.
    if (!yx::equals_ignore_case(folder, remembered)) wb_.settings.write("ImageUtil", "opensrc", folder);
    // The dialog gives bare names joined by '|': folder "/pics" and names "a.bmp|b.bmp" become
    // "/pics/a.bmp" and "/pics/b.bmp".
    if (folder.empty() || folder.back() != '/') folder += '/';
    std::vector<std::string> paths;
    for (const QString& name : dialog.result_names().split('|', Qt::SkipEmptyParts))
        paths.push_back(folder + ss(name));
    add_paths(paths);
}

// MainFrame::open_files asks this for the first path only and changes utility on false. The
// remaining paths of a mixed selection are judged one by one in add_paths.
bool ImageUtilView::takes_path(const QString& path) const {
    const std::string ext = yx::extension_of(ss(path));
    return yx::equals_ignore_case(ext, "bmp") || yx::equals_ignore_case(ext, "pcx");
}

bool ImageUtilView::open_paths(const QStringList& paths) {
    std::vector<std::string> list;
    for (const QString& p : paths) list.push_back(ss(p));
    const std::size_t before = entries_.size();
    add_paths(list);
    // True when at least one picture was added, even if others were skipped or refused.
    return entries_.size() > before;
}

// Each picture in order: one that is gone is skipped, one already listed
// is named, a BMP or PCX is added, anything else is refused by name. The
// last picture added is then the chosen one, its fields and preview shown.
void ImageUtilView::add_paths(const std::vector<std::string>& paths) {
    bool any = false;
    const std::size_t before = entries_.size();
    for (const std::string& path : paths) {
        if (!yx::file_exists(path)) continue;
        bool listed = false;
        // Entries added earlier in this same loop count too, so a path given twice in one call is
        // added once and reported the second time. The comparison is of the path text, ignoring
        // case.
        for (const ImageEntry& e : entries_) listed = listed || yx::equals_ignore_case(e.path, path);
        if (listed) {
            show_message(this, fmt("%s \n 이미 열려있는 파일입니다", path), "확인");
            continue;
        }
        // Set before the type is known, so a refused file also leads to the refill below, which
        // clears the fields and the selection. Only missing or already listed files leave the form
        // untouched.
        any = true;
        std::string ext = yx::extension_of(path);
        if (yx::equals_ignore_case(ext, "bmp")) add_picture(path, kBmp);
        else if (yx::equals_ignore_case(ext, "pcx")) add_picture(path, kPcx);
        else show_message(this, fmt("%s, \n파일 확장자가 bmp,pcx가 아닙니다", path), "확인");
    }
    if (!any) return;
    refill_list();
    // add_picture appends, so the back of entries_ is the newest; findData turns its number into
    // its place in the sorted list. The size test matters when no picture passed its check, as
    // back() would then be an older entry, or there would be none.
    if (entries_.size() > before) choose(list_->findData(static_cast<int>(entries_.back().number)));
}

void ImageUtilView::add_picture(const std::string& path, int kind) {
    ImageEntry e;
    // Used up even when the picture is refused below, so numbers can have gaps. They serve only as
    // keys, and removed numbers are not handed out again before the next new job.
    e.number = counter_++;
    e.path = path;
    e.kind = kind;
    e.name = yx::default_export_name(yx::file_name_of(path));
    if (kind == kBmp) {
        yx::BmpImage img(path);
        if (!img.open_check()) {
            show_message(this, qs(img.error_text()), "오류", MsgIcon::Error);
            return;
        }
        e.file_size = img.file_size();
        e.width = static_cast<std::int16_t>(img.width());
        e.height = static_cast<std::int16_t>(img.height());
    } else {
        yx::PcxImage img(path);
        if (!img.check_8bit()) {
            show_message(this, qs(img.error_text()), "오류", MsgIcon::Error);
            return;
        }
        // No size is taken for a PCX, so its size field shows 0.
        e.file_size = 0;
        e.width = static_cast<std::int16_t>(img.width());
        e.height = static_cast<std::int16_t>(img.height());
    }
    // One frame covering the whole picture, in keeping with the defaults of 1 by 1 frames and zero
    // offsets; auto_frames would give the same result.
    e.frame_width = e.width;
    e.frame_height = e.height;
    // Reached only after the picture passed its check, so a refused one enters neither the list
    // nor the recent files.
    entries_.push_back(e);
    wb_.recent.add(path);
}

// Goes from the current item through its number to the entry; null when nothing is selected or no
// entry has that number. The pointer refers into a std::list, so adding or removing other entries
// leaves it valid, but removing this one does not.
ImageEntry* ImageUtilView::selected_entry() {
    int index = list_->currentIndex();
    if (index < 0) return nullptr;
    int number = list_->itemData(index).toInt();
    for (ImageEntry& e : entries_)
        if (e.number == number) return &e;
    return nullptr;
}

void ImageUtilView::show_entry(ImageEntry& e) {
    auto set = [&](int number, long value) {
        if (QLineEdit* ed = edit(number)) ed->setText(QString::number(value));
        else text(number)->setText(QString::number(value));
    };
    set(1029, static_cast<long>(e.file_size));
    set(1030, e.width);
    set(1031, e.height);
    set(1036, e.x_offset);
    set(1037, e.y_offset);
    set(1038, e.x_frames);
    set(1039, e.y_frames);
    set(1040, e.frame_width);
    set(1041, e.frame_height);
    set(1042, e.total);
    edit(1035)->setText(qs(e.name));

    // Dropped before loading, so at most one of the two preview holders is set, and a picture that
    // fails to load leaves the preview empty rather than showing the previous one.
    drop_preview();
    if (e.kind == kBmp) {
        bmp_preview_ = std::make_unique<yx::BmpImage>(e.path);
        // The file is read again from disk, so this can fail for a picture that passed its check
        // when it was added. The fields above stay filled in that case.
        if (bmp_preview_->load()) {
            preview_->set_image(picture_image(bmp_preview_->pixel_rows(), bmp_preview_->display_palette(), false));
        } else {
            show_message(this, qs(bmp_preview_->error_text()), "오류", MsgIcon::Error);
            bmp_preview_.reset();
        }
    } else if (e.kind == kPcx) {
        pcx_preview_ = std::make_unique<yx::PcxImage>(e.path);
        if (pcx_preview_->load()) {
            preview_->set_image(picture_image(pcx_preview_->pixel_rows(), pcx_preview_->display_palette(),
                                              pcx_preview_->three_planes()));
        } else {
            show_message(this, qs(pcx_preview_->error_text()), "오류", MsgIcon::Error);
            pcx_preview_.reset();
        }
    }
    text(1044)->setText(e.kind == kBmp ? "BMP file" : e.kind == kPcx ? "PCX file" : "Unknown");
    update();
}

void ImageUtilView::choose(int index) {
    // After a user's pick the index is already current; add_paths calls with an index that still
    // has to be set.
    if (list_->currentIndex() != index) {
        QSignalBlocker quiet(list_);
        list_->setCurrentIndex(index);
    }
    ImageEntry* e = selected_entry();
    if (!e) {
        show_message(this, "선택된 파일의 정보를 표시할 수 없습니다", "오류", MsgIcon::Error);
        return;
    }
    show_entry(*e);
    edit(1035)->setFocus();
}

// Goes back to the values stored in the entry and discards edits not yet accepted. After an accept
// those are the accepted values, not the ones first taken from the picture.
void ImageUtilView::show_default() {
    ImageEntry* e = selected_entry();
    if (!e) {
        show_message(this, "선택된 파일의 정보를 표시할 수 없습니다", "오류", MsgIcon::Error);
        return;
    }
    show_entry(*e);
}

void ImageUtilView::accept_fields() {
    ImageEntry* e = selected_entry();
    if (!e) {
        show_message(this, "선택된 파일의 정보를 표시할 수 없습니다", "오류", MsgIcon::Error);
        return;
    }
    // Width and height are labels and are read back through the fallback. Text that is no number
    // is stored as 0, and the entry keeps 16 signed bits, so values from -32768 to 32767 are held
    // as typed.
    auto field16 = [&](int number) {
        QString t = edit(number) ? edit(number)->text() : text(number)->text();
        return static_cast<std::int16_t>(number_of(t));
    };
    e->y_offset = field16(1037);
    e->y_frames = field16(1039);
    e->x_offset = field16(1036);
    e->x_frames = field16(1038);
    e->width = field16(1030);
    e->total = field16(1042);
    e->height = field16(1031);
    e->frame_width = field16(1040);
    e->frame_height = field16(1041);
    e->file_size = static_cast<std::uint32_t>(number_of(text(1029)->text()));

    bool cut = false;
    std::string name = yx::fit_export_name(ss(edit(1035)->text()), cut);
    // The name becomes the file name beside the picture, never a folder.
    if (!yx::is_plain_name(name)) {
        show_message(this, yx::kNotAPlainName, "오류", MsgIcon::Error);
        edit(1035)->setText(qs(e->name));
        return;
    }
    if (cut) {
        show_message(this, QString("Export 이름은 %1자를 넘을 수 없습니다").arg(yx::kExportNameMax), "확인");
        edit(1035)->setText(qs(name));
    }
    e->name = name;
    // The item is renamed where it stands; the sorted order is made anew at the next refill_list.
    int at = list_->findData(static_cast<int>(e->number));
    if (at >= 0) {
        QSignalBlocker quiet(list_);
        list_->setItemText(at, qs(name));
        list_->setCurrentIndex(at);
    }
}

// Works on the form alone; the result reaches the entry only through accept_fields. Width 330 with
// X offset 10 and 4 frames across gives (330 - 10) / 4 = 80. The division drops a remainder, so
// 100 over 3 frames gives 33. The total is left as it is.
void ImageUtilView::auto_frames() {
    long width = number_of(text(1030)->text());
    long height = number_of(text(1031)->text());
    long xo = number_of(edit(1036)->text());
    long yo = number_of(edit(1037)->text());
    long xf = number_of(edit(1038)->text());
    long yf = number_of(edit(1039)->text());
    // Also keeps zero out of the divisions below.
    if (xf < 1 || yf < 1) return;
    long fw = (width - xo) / xf;
    long fh = (height - yo) / yf;
    // Happens when the offset reaches the picture's edge or there are more frames than pixels
    // left; the edits then keep their values.
    if (fw < 1 || fh < 1) return;
    edit(1040)->setText(QString::number(fw));
    edit(1041)->setText(QString::number(fh));
}

void ImageUtilView::remove_selected() {
    int index = list_->currentIndex();
    // Copied into a local before anything is removed, since the refill below leaves no item
    // selected.
    std::uint16_t number = index < 0 ? kNoItem : static_cast<std::uint16_t>(list_->itemData(index).toInt());
    if (number & kNoItem) return;
    entries_.remove_if([number](const ImageEntry& e) { return e.number == number; });
    refill_list();
    // refill_list clears the fields but not the preview, which would go on showing the removed
    // picture.
    drop_preview();
    update();
}

// Writes one entry beside its picture. False stands for a refused name, an overwrite the user
// declined, an unknown kind or a failed load or export. palette_path_ must have been set by
// palette_registered before the call.
bool ImageUtilView::export_entry(const ImageEntry& e) {
    // Checked here as well as in accept_fields, because an entry that was never accepted still has
    // the default name from add_picture.
    if (!yx::is_plain_name(e.name)) {
        show_message(this, yx::kNotAPlainName, "오류", MsgIcon::Error);
        return false;
    }
    // Keeps the slash: "/pics/a.bmp" gives "/pics/". Without a slash rfind returns npos, npos + 1
    // wraps to 0, and the empty folder makes the target a relative path.
    std::string folder = e.path.substr(0, e.path.rfind('/') + 1);
    std::string target = folder + e.name + (form_ == yx::OutputForm::Binary ? ".yxg" : ".txt");
    // Any answer other than 2 leaves the existing file alone and ends this export.
    if (yx::file_exists(target) &&
        prompts().same_name(this, qs(target), kSameNameOverwrite | kSameNameCancel) != 2)
        return false;

    yx::FrameSettings f;
    f.x_frames = e.x_frames;
    f.y_frames = e.y_frames;
    f.total = e.total;
    f.x_offset = e.x_offset;
    f.y_offset = e.y_offset;
    f.frame_width = e.frame_width;
    f.frame_height = e.frame_height;
    bool ok = false;
    std::string error;
    if (e.kind == kBmp) {
        yx::BmpImage img(e.path);
        ok = img.load();
        // A BMP is loaded first, and frames and palette are set only on success. The PCX branch
        // has no load of its own and goes straight to export_to.
        if (ok) {
            img.set_frames(f);
            img.set_standard_palette(palette_path_);
            ProgressDialog progress(wb_.main_window ? wb_.main_window : window());
            ok = img.export_to(target, form_, &progress);
        }
        // Read after both steps, so it covers a failed load as well as a failed export.
        error = img.error_text();
    } else if (e.kind == kPcx) {
        yx::PcxImage img(e.path);
        img.set_frames(f);
        img.set_standard_palette(palette_path_);
        ProgressDialog progress(wb_.main_window ? wb_.main_window : window());
        ok = img.export_to(target, form_, &progress);
        error = img.error_text();
    } else {
        show_message(this, "알 수 없는 형식의 파일입니다", "Error", MsgIcon::Error);
        // Leaves here so that the general failure message below does not follow this one.
        return false;
    }
    if (!ok) show_message(this, qs(export_failure_text(error, target)), "Error", MsgIcon::Error);
    return ok;
}

void ImageUtilView::export_selected() {
    ImageEntry* e = selected_entry();
    // Without a selection the command does nothing, and the palette is not even asked for.
    if (!e) return;
    if (!palette_registered()) {
        show_message(this, "YX40 Palette 파일을 등록하지 않았습니다", "오류", MsgIcon::Error);
        return;
    }
    if (export_entry(*e)) show_message(this, "모두 끝났습니다", "확인", MsgIcon::Information);
}

void ImageUtilView::export_all() {
    // Asked once for the whole run, so the entries share one palette path.
    if (!palette_registered()) {
        show_message(this, "YX40 Palette 파일을 등록하지 않았습니다", "오류", MsgIcon::Error);
        return;
    }
    // A failed entry does not stop the ones after it. export_entry shows its own cause first; the
    // message here adds the export name.
    for (const ImageEntry& e : entries_)
        if (!export_entry(e))
            show_message(this, fmt("%s\nExport 도중 오류가 있었습니다", e.name), "오류", MsgIcon::Error);
    show_message(this, "모두 끝났습니다", "확인", MsgIcon::Information);
}

// The same number is passed to UtilityView in the constructor and stands in the utilities() table,
// from which switch_to hands it to create_view; the three have to agree.
AB_REGISTER_VIEW(152, ImageUtilView);

}  // namespace ab::gui
