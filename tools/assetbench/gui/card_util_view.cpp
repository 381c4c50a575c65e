#include "gui/card_util_view.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "gui/card_image_dialog.h"
#include "gui/prompts.h"
#include "gui/serial_wait.h"
#include "gui/workbench_file_dialog.h"
#include "card/card_census.h"
#include "card/card_names.h"
#include "card/card_paths.h"
#include "pathinfo/path_info.h"
#include "serial/link_settings.h"

namespace ab::gui {

namespace {

using yx::serial::ItemState;
namespace ser = yx::serial;

constexpr const char* kPortBusy = "COMM PORT를 사용하고 있습니다";
constexpr const char* kFilter =
    "프로그램 파일 (*.gxf)|*.gxf|이미지 파일 (*.yxg)|*.yxg|사운드 파일 (*.sbg)|*.sbg|"
    "효과음 파일 (*.sef)|*.sef|MP3 파일 (*.smp)|*.smp|모든 파일 (*.*)|*.*||";
constexpr const char* kVsmcFilter = "Virtual SMC 파일 (*.smc)|*.smc||";
constexpr std::size_t kMaxName = 12;
// What a Cancel of a card-mode request says instead of the engine's
// "no reply" (which would blame the console for the user's choice).
constexpr const char* kRequestCancelled = "요청을 취소했습니다";
constexpr const char* kTransferCancelled = "전송을 취소했습니다";
// Behind them: how long the console may take to listen again (a request
// made before then waits for it first).
constexpr const char* kListensAgain = "YX40는 %1초 후에 다시 요청을 받습니다";

// Status cells: as the list is rebuilt, and while items change state.
const char* kListed[] = {"Ready", "Transfer", "Complete", "Error"};
// Both tables are indexed by the numeric value of ItemState and must follow its order. The state
// that set_state shows as Transferred is shown as Complete once rebuild_list has run.
const char* kChanging[] = {"Ready", "Transferring", "Transferred", "Error"};

// Puts the text in by plain replacement instead of printf formatting, so a percent sign inside a
// path stays as it is.
QString fmt(const char* pattern, const QString& arg) {
    return QString::fromUtf8(pattern).replace("%s", arg);
}

}  // namespace

// Marks the link busy for a card-mode request: the option menu is greyed
// and redrawn, and enabled again when the count returns to 0.
class CardUtilView::Busy {
public:
    explicit Busy(CardUtilView& v) : v_(v) {
        // The count allows nesting: only the step from 0 to 1 greys the menu. The null test covers
        // a view whose option menu has not been filled.
        if (v_.busy_++ == 0 && v_.options_) v_.options_->menuAction()->setEnabled(false);
    }
    // As a destructor it runs on every way out of the scope, so the count cannot stay raised after
    // an early return.
    ~Busy() {
        if (--v_.busy_ == 0 && v_.options_) v_.options_->menuAction()->setEnabled(true);
    }

private:
    CardUtilView& v_;
};

CardUtilView::CardUtilView(Workbench& wb, QWidget* parent) : UtilityView(wb, 153, parent) {
    auto* grid = new QGridLayout(this);
    tree_view_ = new QTreeWidget(this);
    tree_view_->setObjectName("ctl1038");
    tree_view_->setHeaderHidden(true);
    path_ = new QLineEdit(this);
    path_->setObjectName("ctl1039");
    list_ = new QTreeWidget(this);
    list_->setObjectName("ctl1040");
    list_->setRootIsDecorated(false);
    list_->setColumnCount(2);
    list_->setHeaderLabels({"Status", "File"});
    list_->header()->resizeSection(0, 100);
    list_->header()->resizeSection(1, 600);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("ctl1042");
    progress_->setRange(0, 100);
    progress_->setValue(0);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("transferCancel");
    // Only on_link enables the button, for as long as a request runs; a transfer to an image file
    // leaves it off.
    cancel_->setEnabled(false);
    image_label_ = new QLabel(this);
    image_label_->setObjectName("vsmcImage");
    image_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    grid->addWidget(image_label_, 5, 0, 1, 2);
    grid->addWidget(new QLabel("SMC Structure", this), 0, 0);
    grid->addWidget(new QLabel("Transfer List", this), 0, 1);
    grid->addWidget(tree_view_, 1, 0);
    grid->addWidget(list_, 1, 1);
    grid->addWidget(new QLabel("Selected Path", this), 2, 0);
    grid->addWidget(path_, 3, 0);
    grid->addWidget(progress_, 3, 1);
    grid->addWidget(cancel_, 4, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 3);

    connect(tree_view_, &QTreeWidget::itemSelectionChanged, this, [this] { on_tree_selection(); });
}

CardUtilView::~CardUtilView() {
    link_.close();
    card_.close();
}

void CardUtilView::fill_option_menu(QMenu* menu) {
    options_ = menu;
    // Files each action in actions_ under its number, where action() finds it, and builds the
    // object name from the same number: 32792 becomes "ctl32792".
    auto add = [&](QMenu* m, int number, const char* text, bool enabled = true) {
        QAction* a = m->addAction(QString::fromUtf8(text));
        a->setObjectName(QString("ctl%1").arg(number));
        a->setEnabled(enabled);
        actions_[number] = a;
        return a;
    };
    QMenu* medium = menu->addMenu("매체선택");
    add(medium, 32813, "스마트 미디어 카드");
    add(medium, 32814, "가상 SMC 파일");
    // The submenu is greyed as a whole and its two actions have no handler here, so the medium
    // cannot be changed from this menu.
    medium->menuAction()->setEnabled(false);
    QMenu* vsmc = menu->addMenu("가상 SMC 옵션");
    connect(add(vsmc, 32815, "새로 만들기"), &QAction::triggered, this, [this] { new_image(); });
    connect(add(vsmc, 32816, "가상 SMC 열기"), &QAction::triggered, this, [this] { open_image(); });
    // Decided once, when the menu is filled; new_image and open_image test the medium again
    // themselves.
    vsmc->menuAction()->setEnabled(wb_.medium == MediumMode::VirtualCard);
    connect(add(menu, 32792, "SMC 포맷"), &QAction::triggered, this, [this] { format_card(); });
    connect(add(menu, 32793, "SMC 디렉토리 보기"), &QAction::triggered, this, [this] { show_tree(); });
    connect(add(menu, 32798, "SMC 디렉토리 생성"), &QAction::triggered, this, [this] { create_dir(); });
    connect(add(menu, 32799, "SMC 디렉토리 제거"), &QAction::triggered, this, [this] { remove_dir(); });
    add(menu, 32800, "SMC 파일 제거", false);
    add(menu, 32817, "SMC 파일 보기", false);
    connect(add(menu, 32801, "새 작업"), &QAction::triggered, this, [this] { new_job(); });
    connect(add(menu, 32790, "전송할 파일 열기"), &QAction::triggered, this, [this] { add_files(); });
    connect(add(menu, 32791, "전송 시작"), &QAction::triggered, this, [this] { start_transfer(); });
}

// Gives null for a number that was not added, so callers have to test the result.
QAction* CardUtilView::action(int number) const {
    auto it = actions_.find(number);
    return it == actions_.end() ? nullptr : it->second;
}

void CardUtilView::first_showing() {
    // Only card mode talks to a console; a virtual card needs no line.
    if (wb_.medium == MediumMode::Card) open_link();
    list_->clear();
    progress_->setRange(0, 100);
    progress_->setValue(0);
    // Set before open_image() is called, because a cancelled file choice returns from there
    // without updating the label.
    show_loaded_image();
    if (wb_.medium == MediumMode::VirtualCard) open_image();
}

// ---- The serial link --------------------------------------------------------

void CardUtilView::open_link() {
    // The settings are read at each opening, so a changed port or speed takes effect when new_job
    // closes and reopens the link.
    const ser::LinkSettings s = ser::read_link_settings(wb_.settings);
    port_ = s.port;
    if (link_.open(s.device, s.baud)) return;
    QString text = QString("COM%1 port를 열 수 없습니다.").arg(port_);
    // A line held by another program: say which one.
    if (link_.in_use()) text += "\n" + QString::fromStdString(link_.error());
    show_message(this, text, "치명적 오류", MsgIcon::Error);
}

bool CardUtilView::link_ready() {
    // A running request and a link that is not open are refused alike, with the same text.
    if (busy_ == 0 && link_.opened()) return true;
    show_message(this, kPortBusy, "오류", MsgIcon::Error);
    return false;
}

bool CardUtilView::image_ready() {
    if (card_.loaded()) return true;
    show_message(this, yx::card::text::kNoImage, "오류", MsgIcon::Error);
    return false;
}

void CardUtilView::tell(const ser::Outcome& o, bool error_icon) {
    // Shows the messages one after another in their order. The error icon needs both a caller that
    // asks for it and an outcome that failed; otherwise there is no icon.
    for (const ser::Message& m : o.messages)
        show_message(this, qs(m.text), qs(m.caption), error_icon && !o.ok() ? MsgIcon::Error : MsgIcon::None);
}

// A request on the medium of the run: over the link in card mode (refused
// while busy or closed, busy while it runs), on the loaded image in
// virtual-card mode, whose failures show an error icon.
bool CardUtilView::on_medium(const SerialRequest& serial, const std::function<ser::Outcome()>& image) {
    if (wb_.medium == MediumMode::Card) {
        if (!link_ready()) return false;
        const LinkResult r = on_link(serial, false);
        if (r.cancelled) cancelled(kRequestCancelled);
        else tell(r.outcome);
        return !r.cancelled && r.outcome.ok();
    }
    if (!image_ready()) return false;
    const ser::Outcome o = image();
    tell(o, true);
    return o.ok();
}

// Runs a card-mode request off the user-interface thread. Meanwhile the
// option menu is greyed, the frame's menu bar is off (no other command
// and no utility switch can start), Cancel is offered and, unless the
// request moves the bar itself, the progress bar shows that it waits.
LinkResult CardUtilView::on_link(const SerialRequest& request, bool shows_progress) {
    Busy b(*this);
    auto* frame = qobject_cast<QMainWindow*>(wb_.main_window);
    if (frame) frame->menuBar()->setEnabled(false);
    cancel_->setEnabled(true);
    if (!shows_progress) progress_->setRange(0, 0);
    const std::int64_t wait = listens_at_ - link_.now_ms();
    const LinkResult r = run_off_ui(link_, cancel_, [&](CancellableLink& l) {
        if (wait > 0) l.pause_ms(static_cast<int>(wait));
        if (l.cancelled()) return ser::Outcome{};
        return request(l);
    });
    if (!shows_progress) progress_->setRange(0, 100);
    cancel_->setEnabled(false);
    if (frame) frame->menuBar()->setEnabled(true);
    return r;
}

// A console that was left in the middle of an exchange ignores the line
// for a while; the user is told how long, and the next request waits for
// it first rather than fail with "no reply".
void CardUtilView::cancelled(const char* what) {
    const int ms = ser::listen_again_ms();
    listens_at_ = link_.now_ms() + ms;
    show_message(this, QString::fromUtf8(what) + "\n" + QString::fromUtf8(kListensAgain).arg((ms + 999) / 1000), "확인");
}

void CardUtilView::cancel_request() {
    // Goes through the button so that a cancel from code takes the same way as the user's click.
    if (busy_ > 0) cancel_->click();
}

// ---- Commands ---------------------------------------------------------------

void CardUtilView::format_card() {
    if (!ask_yes_no(this, "SMC 의 모든 데이터를 잃게 됩니다.\n계속하시겠습니다", "확인", MsgIcon::Question, false))
        return;
    // The two functions are the same command for the two media, and on_medium runs at most one of
    // them.
    on_medium([](CancellableLink& l) { return ser::format_card(l); }, [this] { return card_.format(); });
}

void CardUtilView::show_tree() {
    tree_view_->clear();
    tree_.clear();
    tree_items_.clear();
    tree_live_ = true;
    on_medium(
        [this](CancellableLink& l) {
            return ser::list_dirs(l, [this](const std::string& card) {
                on_ui_thread(this, [this, p = yx::card::to_pc_name(card)] { insert_path(p); });
            });
        },
              [this] {
                  for (const std::string& d : card_.directories()) insert_path(d);
                  ser::Outcome o;
                  o.messages.push_back({yx::card::text::kAllDone, "확인"});
                  return o;
              });
}

void CardUtilView::insert_path(const std::string& path) {
    const int index = tree_.insert(path);
    // A negative index means the path gave no new node, so no row may be added either.
    if (index < 0) return;
    const yx::card::CardDirNode& node = tree_.nodes()[static_cast<std::size_t>(index)];
    QTreeWidgetItem* item = nullptr;
    if (node.parent < 0) {
        item = new QTreeWidgetItem(tree_view_, QStringList{qs(node.label)});
    } else {
        // Relies on each accepted insert adding one node at the end, after its parent. The first
        // path gets index 0 and tree_items_[0]; a later node whose parent is 0 is hung below that
        // row. Skipping a push_back would shift all rows after it.
        QTreeWidgetItem* parent = tree_items_[static_cast<std::size_t>(node.parent)];
        item = new QTreeWidgetItem(parent, QStringList{qs(node.label)});
        parent->setExpanded(true);
    }
    // Stored in the row so that a selection leads back to its node in tree_.
    item->setData(0, Qt::UserRole, index);
    tree_items_.push_back(item);
}

void CardUtilView::on_tree_selection() {
    if (busy_ > 0 || !tree_live_) return;
    const QList<QTreeWidgetItem*> sel = tree_view_->selectedItems();
    if (sel.isEmpty()) return;
    const int index = sel.first()->data(0, Qt::UserRole).toInt();
    // The number comes from the row and may be older than tree_, so it is tested before it is used
    // as an index.
    if (index < 0 || static_cast<std::size_t>(index) >= tree_.nodes().size()) return;
    path_->setText(qs(yx::card::CardTree::edit_text(tree_.nodes()[static_cast<std::size_t>(index)])));
}

// A refused path shows its message and gives the focus back to the edit.
bool CardUtilView::path_accepted(const yx::card::PathCheck& p) {
    if (p.ok()) return true;
    show_message(this, qs(p.detail.empty() ? p.message : p.message + "\n" + p.detail), "오류");
    path_->setFocus();
    return false;
}

void CardUtilView::create_dir() {
    const yx::card::PathCheck p = yx::card::create_path(ss(path_->text()));
    if (!path_accepted(p)) return;
    if (on_medium([&](CancellableLink& l) { return ser::create_dir(l, p.card); }, [&] { return card_.create_dir(p.path); }))
        refresh_tree(p.path, false);
}

void CardUtilView::remove_dir() {
    const yx::card::PathCheck p = yx::card::remove_path(ss(path_->text()));
    if (!path_accepted(p)) return;
    const QString ask = fmt("%s\n디렉토리내의 모든 데이터를 삭제합니다.\n계속하시겠습니까?", qs(p.path));
    if (!ask_yes_no(this, ask, "확인", MsgIcon::Question, false)) return;
    if (on_medium([&](CancellableLink& l) { return ser::remove_dir(l, p.card); }, [&] { return card_.remove_dir(p.path); }))
        refresh_tree(p.path, true);
}

// A listed tree follows a folder made or removed: the virtual card is
// listed again; in card mode (a listing is a long request) the one folder
// is added, or its branch taken out.
void CardUtilView::refresh_tree(const std::string& path, bool removed) {
    if (!tree_live_) return;
    std::vector<std::string> paths;
    if (wb_.medium == MediumMode::VirtualCard) {
        paths = card_.directories();
    } else {
        for (const yx::card::CardDirNode& node : tree_.nodes()) {
            const std::string p = yx::card::CardTree::edit_text(node);
            const bool below = p.size() > path.size() && yx::equals_ignore_case(p.substr(0, path.size()), path) &&
                               p[path.size()] == '\\';
            if (!(removed && (yx::equals_ignore_case(p, path) || below))) paths.push_back(p);
        }
        if (!removed) paths.push_back(path);
    }
    tree_view_->clear();
    tree_.clear();
    tree_items_.clear();
    for (const std::string& d : paths) insert_path(d);
}

// The tree keeps its items until the next listing, but selecting them no
// longer fills the path edit.
void CardUtilView::new_job() {
    // A running transfer reports states by index into items_, and emptying the list under it would
    // leave those indices without an item.
    if (busy_ > 0) return;
    // Closed here and opened again at the end for card mode. The image of a virtual card stays
    // loaded.
    link_.close();
    items_.clear();
    tree_.clear();
    tree_items_.clear();
    tree_live_ = false;
    list_->clear();
    if (wb_.medium == MediumMode::Card) open_link();
}

void CardUtilView::add_files() {
    const std::string remembered = wb_.settings.read("SMCUtil", "opensrc");
    WorkbenchFileDialog dialog(this, "전송 파일 열기", qs(remembered), kFilter, true);
    dialog.set_initial_name("");
    if (!prompts().run_file_dialog(this, dialog)) return;
    std::string folder = ss(dialog.current_folder());
    // Written only when the folder has changed by more than upper and lower case.
    if (!yx::equals_ignore_case(folder, remembered)) wb_.settings.write("SMCUtil", "opensrc", folder);
    // Added after the folder was stored, so the setting keeps the form the dialog gave.
    // "/data/snd" and "a.sbg" join to "/data/snd/a.sbg", and a folder that already ends in a slash
    // gets no second one.
    if (folder.empty() || folder.back() != '/') folder += '/';
    QStringList paths;
    // The dialog returns its names joined by bars; "a.sbg|b.sef|" gives two paths, as the empty
    // last part is dropped.
    for (const QString& name : dialog.result_names().split('|', Qt::SkipEmptyParts))
        paths << qs(folder) + name;
    open_paths(paths);
}

bool CardUtilView::takes_path(const QString& path) const { return yx::file_exists(ss(path)); }

// Each file in order: a name over 12 card bytes is refused, a file that is
// gone is skipped, one already listed is named; the rest are appended
// Ready and the list is rebuilt.
bool CardUtilView::open_paths(const QStringList& paths) {
    bool any = false;
    for (const QString& full : paths) {
        const QString name = qs(ser::file_name_of(ss(full)));
        // Counted as the card stores the name: two bytes a Korean character.
        std::string card, why;
        yx::card::pc_to_card_name(ss(name), card, why);
        if (card.size() > kMaxName) {
            show_message(this, QString("파일 이름은 %1자를 넘을 수 없습니다").arg(kMaxName), "확인");
            continue;
        }
        const std::string path = ss(full);
        if (!yx::file_exists(path)) continue;
        bool listed = false;
        for (const TransferItem& t : items_) listed = listed || yx::equals_ignore_case(t.path, path);
        if (listed) {
            show_message(this, fmt("%s \n 이미 열려있는 파일입니다", name), "확인");
            continue;
        }
        TransferItem t;
        t.number = next_number_++;
        t.path = path;
        t.size = yx::inspect_path(path).size;
        items_.push_back(t);
        wb_.recent.add(path);
        any = true;
    }
    if (any) rebuild_list();
    return any;
}

void CardUtilView::rebuild_list() {
    // Rows are made in the order of items_, and set_state depends on it: row i belongs to
    // items_[i].
    list_->clear();
    for (const TransferItem& t : items_) {
        auto* row = new QTreeWidgetItem(list_, QStringList{kListed[static_cast<int>(t.state)], qs(t.path)});
        row->setData(0, Qt::UserRole, t.number);
    }
}

void CardUtilView::set_state(std::size_t item, ItemState state) {
    // The index must be valid for items_, as it is not tested here. A missing row is tolerated,
    // and the state is kept all the same.
    items_[item].state = state;
    if (QTreeWidgetItem* row = list_->topLevelItem(static_cast<int>(item)))
        row->setText(0, kChanging[static_cast<int>(state)]);
    // Draws at once. A transfer to an image file runs on this thread, so a normal update could
    // wait until the loop is over.
    list_->viewport()->repaint();
}

std::vector<ser::TransferFile> CardUtilView::transfer_files() const {
    std::vector<ser::TransferFile> files;
    // Items in every state are copied, not just the Ready ones, so that an index reported by the
    // worker is also the index in items_ and the row in list_.
    for (const TransferItem& t : items_) files.push_back({t.path, t.state});
    return files;
}

void CardUtilView::start_transfer() {
    const yx::card::PathCheck p = yx::card::transfer_path(ss(path_->text()));
    if (!p.ok()) {
        show_message(this, qs(p.message), "오류");
        return;
    }
    bool ready = false;
    for (const TransferItem& t : items_) ready = ready || t.state == ItemState::Ready;
    if (!ready) {
        show_message(this, "전송할 리스트가 존재하지 않거나 이미 모두 전송했습니다", "오류");
        return;
    }
    if (wb_.medium == MediumMode::VirtualCard) {
        if (!image_ready()) return;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].state != ItemState::Ready) continue;
            set_state(i, ItemState::Transferring);
            if (!card_.store_file(items_[i].path, p.path, [this](int pos) { progress_->setValue(pos); })) {
                set_state(i, ItemState::Error);
                show_message(this, fmt(ser::text::kFileFailed, qs(items_[i].path)), "확인");
                return;
            }
            set_state(i, ItemState::Transferred);
        }
        show_message(this, ser::text::kAllSent, "확인");
        return;
    }

    if (!link_ready()) return;
    std::vector<bool> was_ready;
    for (const TransferItem& t : items_) was_ready.push_back(t.state == ItemState::Ready);
    // The worker has its own copy of the list; the rows follow through
    // the user-interface thread.
    const LinkResult r = on_link(
        [this, dir = p.card, files = transfer_files()](CancellableLink& l) mutable {
            ser::TransferObserver obs;
            obs.state = [this](std::size_t i, ItemState s) { on_ui_thread(this, [this, i, s] { set_state(i, s); }); };
            obs.progress = [this](int pos) { on_ui_thread(this, [this, pos] { progress_->setValue(pos); }); };
            obs.cancelled = [&l] { return l.cancelled(); };
            return ser::transfer_files(l, dir, files, obs);
        },
        true);
    if (r.cancelled) {
        // The cancelled file did not fail: it is Ready to be sent again.
        QCoreApplication::sendPostedEvents(this);
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (was_ready[i] && (items_[i].state == ItemState::Error || items_[i].state == ItemState::Transferring))
                set_state(i, ItemState::Ready);
        cancelled(kTransferCancelled);
    } else {
        tell(r.outcome);
    }
}

// ---- Virtual card images ----------------------------------------------------

void CardUtilView::new_image() {
    if (wb_.medium != MediumMode::VirtualCard) return;
    CardImageDialog d(this, wb_);
    d.exec();
}

void CardUtilView::open_image() {
    if (wb_.medium != MediumMode::VirtualCard) return;
    if (card_.loaded()) {
        if (!ask_yes_no(this, "이미 가상 SMC 파일이 로드되어 있습니다.\n기존 파일을 닫을 까요?", "확인",
                        MsgIcon::Question, false))
            return;
        card_.close();
        show_loaded_image();
    }
    FileRequest r;
    r.folder = qs(wb_.settings.read("SMCUtil", "vsmcpath"));
    r.filter = kVsmcFilter;
    r.default_suffix = "smc";
    r.must_exist = true;
    const QString chosen = prompts().open_file(this, r);
    if (chosen.isEmpty()) return;
    if (!yx::file_exists(ss(chosen))) {
        show_message(this, yx::card::text::kNotFound, "오류", MsgIcon::Error);
        return;
    }
    wb_.settings.write("SMCUtil", "vsmcpath", yx::folder_of(ss(chosen)));
    // A file that is no card image (empty, another kind of file, a chip
    // the kit does not know) is refused with the reason, before a listing
    // could show an empty card that is not there.
    yx::card::ImageInfo info;
    std::string why;
    if (!yx::card::read_image_info(ss(chosen), info, why)) {
        show_message(this, qs(ss(chosen) + "\n가상 SMC 파일이 아닙니다\n" + why), "오류", MsgIcon::Error);
        show_loaded_image();
        return;
    }
    const yx::card::LoadResult loaded = card_.load(ss(chosen));
    if (loaded == yx::card::LoadResult::InUse)
        show_message(this, qs(card_.load_error()), "오류", MsgIcon::Error);
    else if (loaded != yx::card::LoadResult::Ok)
        show_message(this, yx::card::text::kCannotOpen, "오류", MsgIcon::Error);
    show_loaded_image();
}

void CardUtilView::show_loaded_image() {
    // The label is hidden in card mode, where no image file is in play.
    image_label_->setVisible(wb_.medium == MediumMode::VirtualCard);
    image_label_->setText(card_.loaded() ? "가상 SMC 파일: " + qs(card_.path()) : QString("가상 SMC 파일: (없음)"));
}

// The number has to be the same 153 that the constructor passes to UtilityView.
AB_REGISTER_VIEW(153, CardUtilView);

}  // namespace ab::gui
