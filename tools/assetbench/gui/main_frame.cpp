#include "gui/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "desktop/dropped_paths.h"
#include "desktop/window_keys.h"
#include "gui/about_dialog.h"
#include "gui/prompts.h"
#include "gui/sample_rate_dialog.h"
#include "gui/serial_dialog.h"
#include "pathinfo/path_info.h"

namespace ab::gui {

const std::vector<UtilityInfo>& utilities() {
    static const std::vector<UtilityInfo> table = {
        {101, 32776, "초기화", "", 0},
        {157, 32803, "실행파일 유틸리티", "YXX Utility", 0},
        {152, 32783, "이미지 유틸리티", "Image Utility", 151},
        {149, 32780, "사운드 유틸리티", "Sound Utility", 150},
        {131, 32775, "폰트 유틸리티", "Font Utility", 132},
        {153, 32789, "SMC 유틸리티", "SMC Utility", 154},
        {176, 32819, "사운드 폰트 에디트", "Sound Font Utility", 0},
    };
    return table;
}

const UtilityInfo* utility_by_number(int number) {
    for (const UtilityInfo& u : utilities())
        if (u.number == number) return &u;
    return nullptr;
}

namespace {

// The usual keys beside the menus' mnemonics: open and export in every
// utility that has them.
enum class Keys { Open, Export };
struct CommandKeys {
    int command;
    Keys keys;
};
constexpr CommandKeys kOptionKeys[] = {
    {32785, Keys::Open},    // image: add pictures
    {32777, Keys::Open},    // font: open the source
    {32781, Keys::Open},    // sound: open the source
    {32790, Keys::Open},    // card: add files to send
    {32787, Keys::Export},  // image: export the selected one
    {32779, Keys::Export},  // font: export
    {32782, Keys::Export},  // sound: export
};

QList<QKeySequence> sequences(Keys keys) {
    if (keys == Keys::Open) return {QKeySequence(QKeySequence::Open)};
    return {QKeySequence("Ctrl+E"), QKeySequence(QKeySequence::Save)};
}

QString title_of(const UtilityInfo& u) {
    QString title = kProgramTitle;
    if (*u.title) title += QString("  -  ") + u.title;
    return title;
}

}  // namespace

MainFrame::MainFrame() {
    setObjectName("ctl128");
    setAcceptDrops(true);
    wb_.main_window = this;
    stack_ = new QStackedWidget(this);
    setCentralWidget(stack_);
    start_view_ = create_view(kStartView, wb_, stack_);
    stack_->addWidget(start_view_);
    active_ = start_view_;
    build_menu();
    build_bars();
    // Export from anywhere in the window, the name fields included.
    yx::desktop::give_keys_to_window(this, sequences(Keys::Export));
    place_restored();
    // The medium mode is asked while the frame is created and fixed for
    // the run.
    wb_.medium = prompts().choose_medium(this);
    setWindowTitle(kProgramTitle);
    command(32776)->setChecked(true);
}

MainFrame::~MainFrame() = default;

QAction* MainFrame::add_command(QMenu* menu, int number, const QString& text) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString("ctl%1").arg(number));
    commands_[number] = a;
    return a;
}

QAction* MainFrame::command(int number) const {
    auto it = commands_.find(number);
    return it == commands_.end() ? nullptr : it->second;
}

void MainFrame::build_menu() {
    QMenu* file = menuBar()->addMenu("파일(&F)");
    file_menu_ = file;
    add_command(file, 32773, "SRC OPEN")->setEnabled(false);
    add_command(file, 32774, "YX40 EXPORT")->setEnabled(false);
    file->addSeparator();
    recent_anchor_ = file->addSeparator();
    QAction* quit = add_command(file, 57665, "종료(&X)");
    quit->setShortcut(QKeySequence("Ctrl+Q"));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    connect(file, &QMenu::aboutToShow, this, &MainFrame::fill_recent_menu);
    fill_recent_menu();

    QMenu* util = menuBar()->addMenu("유틸리티");
    utility_group_ = new QActionGroup(this);
    for (const UtilityInfo& u : utilities()) {
        QAction* a = add_command(util, u.command, u.menu_text);
        a->setCheckable(true);
        utility_group_->addAction(a);
        int number = u.number;
        connect(a, &QAction::triggered, this, [this, number] { switch_to(number); });
    }
    util->addSeparator();
    add_command(util, 32802, "팔레트 유틸리티")->setEnabled(false);
    util->addSeparator();
    connect(add_command(util, 32797, "시리얼 통신 설정"), &QAction::triggered, this, &MainFrame::serial_settings);
    connect(add_command(util, 32810, "기본 팔레트 설정"), &QAction::triggered, this, &MainFrame::default_palette);
    connect(add_command(util, 32818, "PCM 샘플레이트 찾기"), &QAction::triggered, this, &MainFrame::sample_rate_finder);

    QMenu* view = menuBar()->addMenu("보기(&V)");
    add_command(view, 59392, "도구 모음(&T)")->setCheckable(true);
    add_command(view, 59393, "상태 표시줄(&S)")->setCheckable(true);

    QMenu* help = menuBar()->addMenu("도움말(&H)");
    QAction* about = add_command(help, 57664, "Assetbench 정보(&A)...");
    about->setShortcut(QKeySequence(Qt::Key_F1));
    connect(about, &QAction::triggered, this, &MainFrame::about);
}

// The recent files as "&1 path" items above "종료(&X)"; a file that is
// gone is not offered.
void MainFrame::fill_recent_menu() {
    for (QAction* a : recent_actions_) delete a;
    recent_actions_.clear();
    int n = 0;
    for (const std::string& path : wb_.recent.list()) {
        ++n;
        auto* a = new QAction(QString("&%1 %2").arg(n).arg(qs(path)), file_menu_);
        a->setObjectName(QString("recentFile%1").arg(n));
        const QString file = qs(path);
        connect(a, &QAction::triggered, this, [this, file] { open_files({file}); });
        file_menu_->insertAction(recent_anchor_, a);
        recent_actions_.push_back(a);
    }
    if (n == 0) {
        auto* none = new QAction("최근 파일 없음", file_menu_);
        none->setEnabled(false);
        file_menu_->insertAction(recent_anchor_, none);
        recent_actions_.push_back(none);
    }
}

int MainFrame::utility_for(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "bmp" || ext == "pcx") return 152;
    if (ext == "mid" || ext == "wav" || ext == "mp3") return 149;
    if (ext == "hft" || ext == "fnt") return 131;
    if (ext == "axf") return 157;
    return 153;  // anything else is sent to a card
}

void MainFrame::open_files(const QStringList& paths) {
    if (paths.isEmpty() || (active_ && active_->busy())) return;
    if (!active_ || !active_->takes_path(paths.first())) {
        const int wanted = utility_for(paths.first());
        switch_to(wanted);
        if (current_ != wanted) return;  // the user kept the current work
    }
    if (active_) active_->open_paths(paths);
}

// The empty start view takes no file itself: a file dropped on it opens
// the utility for its kind. Over a utility, only what the view takes.
void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (active_ == start_view_ && !yx::desktop::dropped_paths(event->mimeData()).isEmpty())
        return event->acceptProposedAction();
    event->ignore();
}

void MainFrame::dropEvent(QDropEvent* event) {
    const QStringList paths = yx::desktop::dropped_paths(event->mimeData());
    if (active_ != start_view_ || paths.isEmpty()) return event->ignore();
    event->acceptProposedAction();
    open_files(paths);
}

void MainFrame::add_shortcuts(QMenu* options) {
    for (QAction* a : options->actions()) {
        if (a->menu()) add_shortcuts(a->menu());
        for (const CommandKeys& k : kOptionKeys)
            if (a->objectName() == QString("ctl%1").arg(k.command)) a->setShortcuts(sequences(k.keys));
    }
}

void MainFrame::build_bars() {
    toolbar_ = addToolBar("Standard");
    // The bars carry the numbers of their menu commands.
    toolbar_->setObjectName("ctl59392");
    QAction* about_action = command(57664);
    about_action->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    toolbar_->addAction(about_action);

    statusBar()->setObjectName("ctl59393");
    // The idle text is a widget of the bar, not a message: menu hints and
    // other messages cover it for a while and it comes back after them.
    // The lock-key indicators are left out: Qt cannot read those keys'
    // state, and indicators that never light tell the user nothing.
    auto* idle = new QLabel("준비", statusBar());
    idle->setObjectName("idleText");
    statusBar()->addWidget(idle, 1);

    QAction* show_toolbar = command(59392);
    show_toolbar->setChecked(true);
    connect(show_toolbar, &QAction::toggled, toolbar_, &QWidget::setVisible);
    QAction* show_status = command(59393);
    show_status->setChecked(true);
    connect(show_status, &QAction::toggled, statusBar(), &QWidget::setVisible);
}

void MainFrame::place_restored() {
    // Restored size: 80 % of the screen, centred; a negative top becomes 8.
    QScreen* screen = QApplication::primaryScreen();
    if (!screen) return;
    QRect area = screen->availableGeometry();
    int w = area.width() * 8 / 10, h = area.height() * 8 / 10;
    int left = area.x() + (area.width() - w) / 2, top = area.y() + (area.height() - h) / 2;
    if (top < 0) top = 8;
    setGeometry(left, top, w, h);
}

QMenu* MainFrame::option_menu() const {
    QList<QAction*> tops = menuBar()->actions();
    return tops.size() >= 5 ? tops[4]->menu() : nullptr;
}

void MainFrame::switch_to(int number) {
    const UtilityInfo* info = utility_by_number(number);
    if (!info) return;
    // A view that waits for a console keeps its place until the wait ends.
    if (active_ && active_->busy()) {
        if (const UtilityInfo* here = utility_by_number(current_))
            if (QAction* a = command(here->command)) a->setChecked(true);
        return;
    }
    if (active_ && active_->number() != number && active_->has_work() &&
        !ask_yes_no(this, "작업 중인 목록이 사라집니다.\n다른 유틸리티로 바꾸시겠습니까?", "확인", MsgIcon::Question,
                    true)) {
        if (const UtilityInfo* here = utility_by_number(current_))
            if (QAction* a = command(here->command)) a->setChecked(true);
        return;
    }
    current_ = number;
    if (QAction* a = command(info->command)) a->setChecked(true);
    if (active_ && active_->number() == number) return;

    // Only the empty start view is kept; any other view is made anew.
    UtilityView* target = number == kStartView ? start_view_ : create_view(number, wb_, stack_);
    UtilityView* old = active_;
    if (target != start_view_) stack_->addWidget(target);
    stack_->setCurrentWidget(target);
    active_ = target;
    target->show();
    if (old && old != start_view_) {
        stack_->removeWidget(old);
        delete old;  // its work is lost
    } else if (old) {
        old->hide();
    }

    // The fifth menu item is the previous utility's option menu.
    QList<QAction*> tops = menuBar()->actions();
    if (tops.size() >= 5) {
        QMenu* gone = tops[4]->menu();
        menuBar()->removeAction(tops[4]);
        delete gone;
    }
    setWindowTitle(title_of(*info));
    if (info->option_menu) {
        QMenu* options = new QMenu("옵션", this);
        options->setObjectName(QString("ctl%1").arg(info->option_menu));
        target->fill_option_menu(options);
        add_shortcuts(options);
        menuBar()->addMenu(options);
    }
    if (target != start_view_) target->first_showing();
}

void MainFrame::closeEvent(QCloseEvent* event) {
    // Closing while a view waits for a console cancels the wait first; the
    // window closes when the wait has ended.
    if (active_ && active_->busy()) {
        active_->cancel_request();
        event->ignore();
        close_when_idle();
        return;
    }
    QMainWindow::closeEvent(event);
}

// The close that cancelled a request ends the window once the request has
// ended; the user does not have to ask twice.
void MainFrame::close_when_idle() {
    QTimer::singleShot(20, this, [this] {
        if (active_ && active_->busy()) close_when_idle();
        else close();
    });
}

void MainFrame::serial_settings() {
    SerialDialog d(this, wb_.settings);
    d.exec();
}

void MainFrame::default_palette() {
    FileRequest r;
    r.folder = qs(wb_.settings.read("etc", "palpath"));
    r.filter = "팔레트파일(*.act)|*.act||";
    r.default_suffix = "act";
    r.must_exist = true;
    QString chosen = prompts().open_file(this, r);
    if (chosen.isEmpty()) return;
    wb_.settings.write("etc", "palpath", yx::folder_of(ss(chosen)));
    wb_.settings.write("etc", "paldft", ss(chosen));
}

void MainFrame::sample_rate_finder() {
    SampleRateDialog d(this);
    d.exec();
}

void MainFrame::about() {
    AboutDialog d(this);
    d.exec();
}

}  // namespace ab::gui
