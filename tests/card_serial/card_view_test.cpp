// The card utility view (153) offscreen: card mode against yxconsole on a
// pseudo-terminal, virtual-card mode on an image, the creation dialog (173)
// and the open flow.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <unistd.h>

#include "card/virtual_card.h"
#include "gui/card_image_dialog.h"
#include "gui/card_util_view.h"
#include "gui/main_frame.h"
#include "gui/workbench_file_dialog.h"
#include "gui_fixture.h"
#include "serial_fixture.h"
#include "serial/card_protocol.h"
#include "settings/settings_store.h"

namespace {

using namespace ab::gui;
using yx::serial::ItemState;

// Opens the view in a new frame and drives it through its public methods. The settings, medium_
// and the image answer are read while the view opens, so a test sets them before open().
// Confirmation answers go into yes_no_ before the command that asks, and the messages shown
// collect in messages_.
class CardUtilityView : public gx::GuiTest {
protected:
    void SetUp() override {
        gx::GuiTest::SetUp();
        dir_ = cardtest::temp_dir();
    }
    // Opens the card utility in a new frame.
    CardUtilView* open(MainFrame& frame) {
        frame.switch_to(153);
        return qobject_cast<CardUtilView*>(frame.active_view());
    }
    // Dialog 134 answers with these names in dir_.
    void choose(const QStringList& names) {
        // names is copied because the lambda runs later, inside add_files, and may run more than
        // once. dir_ is read at that moment through this.
        file_dialog_ = [this, names](WorkbenchFileDialog& d) {
            d.set_current_folder(QString::fromStdString(dir_));
            // The last pattern accepts every file; with a narrower one the names to select might
            // not be listed.
            d.choose_type(static_cast<int>(d.patterns().size()) - 1);  // every file
            d.select_names(names);
            return d.press_ok();
        };
    }
    QStringList texts() const {
        QStringList t;
        for (const auto& m : messages_) t << m.text;
        return t;
    }
    // Messages of earlier steps stay in messages_, so a step that shows nothing leaves the
    // previous text here. The empty case returns an empty string instead of reading past the end.
    QString last() const { return messages_.empty() ? QString() : messages_.back().text; }
    static QLineEdit* edit(CardUtilView* v) { return v->findChild<QLineEdit*>("ctl1039"); }
    static QTreeWidget* list(CardUtilView* v) { return v->findChild<QTreeWidget*>("ctl1040"); }
    static QTreeWidget* tree(CardUtilView* v) { return v->findChild<QTreeWidget*>("ctl1038"); }

    std::string dir_;
};

// A port that fails to open does not prevent the view from being created: the error is shown
// first, and later requests are refused with a message of their own.
TEST_F(CardUtilityView, PortThatCannotOpenRefusesRequests) {
    yx::SettingsStore().write("etc", "device", "/nonexistent/tty");
    MainFrame frame;
    CardUtilView* v = open(frame);
    ASSERT_NE(v, nullptr);
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_[0].text, "COM1 port를 열 수 없습니다.");
    EXPECT_EQ(messages_[0].caption, "치명적 오류");
    yes_no_ = {true};
    v->format_card();
    EXPECT_EQ(last(), "COMM PORT를 사용하고 있습니다");
    EXPECT_EQ(messages_.back().caption, "오류");
}

TEST_F(CardUtilityView, LineHeldByAnotherProgramIsNamed) {
    const std::string image = cardtest::formatted_image(dir_);
    cardtest::Console console(image);
    yx::serial::CSerialLink holder;
    // The holder has to take the line before the frame opens the view, otherwise the view would
    // get it.
    ASSERT_TRUE(holder.open(console.device(), 115200)) << holder.error();
    yx::SettingsStore().write("etc", "device", console.device());
    MainFrame frame;
    ASSERT_NE(open(frame), nullptr);
    ASSERT_FALSE(messages_.empty());
    // Holder and view live in the same process, so the pid named in the message is that of the
    // test itself.
    EXPECT_EQ(messages_[0].text.toStdString(), "COM1 port를 열 수 없습니다.\n" + console.device() +
                                                   " is in use by card_serial_gui (pid " + std::to_string(getpid()) +
                                                   ")");
    EXPECT_EQ(messages_[0].caption, "치명적 오류");
}

TEST_F(CardUtilityView, ConsoleThatWentAwayIsToldAtOnce) {
    const std::string image = cardtest::formatted_image(dir_);
    cardtest::Console console(image);
    yx::SettingsStore().write("etc", "device", console.device());
    MainFrame frame;
    CardUtilView* v = open(frame);
    ASSERT_NE(v, nullptr);
    // Stopped after the view has opened its link, so the loss is noticed during the request and
    // not at opening.
    console.stop();
    yes_no_ = {true};
    v->format_card();  // not "no response" after 5 s
    EXPECT_EQ(last(), "YX40와의 시리얼 연결이 끊어졌습니다");
}

TEST_F(CardUtilityView, CardModeAgainstTheConsole) {
    const std::string image = cardtest::formatted_image(dir_);
    // Without --allow-format the console refuses the format request that comes near the end of
    // this test.
    cardtest::Console console(image, 10000, {"--allow-format"});
    yx::SettingsStore().write("etc", "device", console.device());
    cardtest::write_file(dir_ + "/a.gxf", cardtest::pattern(40000, 1));
    cardtest::write_file(dir_ + "/b.sef", cardtest::pattern(10, 2));
    // Nine letters and ".gxf" make 13 characters, one over the limit of 12.
    cardtest::write_file(dir_ + "/thirteen1.gxf", cardtest::pattern(10, 3));
    MainFrame frame;
    CardUtilView* v = open(frame);
    ASSERT_NE(v, nullptr);
    // The streamed text is evaluated only when the check fails, so messages_[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(messages_.empty()) << messages_[0].text.toStdString();
    EXPECT_TRUE(v->link_open());
    QMenu* options = frame.option_menu();
    ASSERT_NE(options, nullptr);
    // This menu belongs to the virtual card: it is disabled while the view talks to a console and
    // enabled in VirtualCardFlow.
    EXPECT_FALSE(qobject_cast<QMenu*>(v->action(32815)->parent())->menuAction()->isEnabled());
    EXPECT_FALSE(v->action(32800)->isEnabled());
    EXPECT_FALSE(v->action(32817)->isEnabled());

    choose({"a.gxf", "b.sef"});
    v->add_files();
    ASSERT_EQ(v->items().size(), 2u);
    EXPECT_EQ(v->items()[0].number, 0);
    EXPECT_EQ(v->items()[1].number, 1);
    EXPECT_EQ(v->items()[0].size, 40000u);
    EXPECT_EQ(list(v)->topLevelItem(0)->text(0), "Ready");
    choose({"a.gxf"});
    v->add_files();
    EXPECT_EQ(last(), "a.gxf \n 이미 열려있는 파일입니다");
    choose({"thirteen1.gxf"});
    v->add_files();
    EXPECT_EQ(last(), "파일 이름은 12자를 넘을 수 없습니다");
    EXPECT_EQ(v->items().size(), 2u);

    // Outer spaces and capitals are put in deliberately: the request still succeeds, and the tree
    // later shows the folder as "game".
    edit(v)->setText("  YX:\\Game ");
    v->create_dir();
    EXPECT_EQ(last(), "디렉토리 생성이 완료되었습니다");
    v->start_transfer();
    EXPECT_EQ(last(), "모두 전송했습니다");
    EXPECT_EQ(v->items()[0].state, ItemState::Transferred);
    EXPECT_EQ(v->items()[1].state, ItemState::Transferred);
    EXPECT_EQ(list(v)->topLevelItem(1)->text(0), "Transferred");
    EXPECT_FALSE(v->busy());
    EXPECT_TRUE(options->menuAction()->isEnabled());
    // Both items are already Transferred, so a second start finds nothing to send and sends
    // neither file again.
    v->start_transfer();
    EXPECT_EQ(last(), "전송할 리스트가 존재하지 않거나 이미 모두 전송했습니다");

    v->show_tree();
    EXPECT_EQ(last(), "모두 끝났습니다");
    ASSERT_EQ(tree(v)->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree(v)->topLevelItem(0);
    EXPECT_EQ(root->text(0), "YX");
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), "game");
    // Selecting a tree item writes its full path into the edit: "yx:\game" for the child and "yx:"
    // without a trailing backslash for the root.
    tree(v)->setCurrentItem(root->child(0));
    EXPECT_EQ(edit(v)->text(), "yx:\\game");
    tree(v)->setCurrentItem(root);
    EXPECT_EQ(edit(v)->text(), "yx:");

    // The path has to be typed again because selecting the root has just replaced it with "yx:".
    edit(v)->setText("yx:\\game");
    yes_no_ = {true};
    // The folder still holds the two files sent above, so this also shows that a folder with
    // content can be removed.
    v->remove_dir();
    EXPECT_EQ(last(), "성공적으로 디렉토리를 삭제했습니다");
    yes_no_ = {true};
    v->format_card();
    EXPECT_EQ(last(), "포맷을 완료 했습니다");

    v->new_job();
    EXPECT_TRUE(v->items().empty());
    EXPECT_EQ(list(v)->topLevelItemCount(), 0);
    // A new job clears the list of items but keeps the serial link, so the next transfer needs no
    // reopening.
    EXPECT_TRUE(v->link_open());
    // A marker text: it would be replaced if a tree selection still wrote into the edit.
    edit(v)->setText("unchanged");
    tree(v)->setCurrentItem(tree(v)->topLevelItem(0)->child(0));
    EXPECT_EQ(edit(v)->text(), "unchanged");  // old tree items no longer fill the path
}

TEST_F(CardUtilityView, CancelEndsALongTransfer) {
    // A console that says it is ready and then never asks for the size.
    cardtest::ScriptedPeer peer([](cardtest::ScriptedPeer& p) {
        // Waits for a request of 6 bytes. A shorter read means the sender has gone, and then the
        // peer stops without answering.
        if (p.read(6).size() < 6) return;
        p.write({0xD1});
        while (!p.stopping()) p.read(1, 50);
    });
    yx::SettingsStore().write("etc", "device", peer.device());
    cardtest::write_file(dir_ + "/a.gxf", cardtest::pattern(100, 1));
    MainFrame frame;
    CardUtilView* v = open(frame);
    choose({"a.gxf"});
    v->add_files();
    edit(v)->setText("yx:\\");
    // Scheduled before start_transfer because that call does not return until the transfer ends.
    // The click gets through since the view keeps handling events while it waits.
    QTimer::singleShot(100, v->cancel_button(), [v] {
        EXPECT_TRUE(v->busy());
        EXPECT_FALSE(v->cancel_button()->isHidden());
        v->cancel_button()->click();
    });
    v->start_transfer();  // would wait 30 s for the size request without the cancel
    EXPECT_EQ(v->items()[0].state, ItemState::Ready);  // to be sent again
    EXPECT_EQ(list(v)->topLevelItem(0)->text(0), "Ready");
    // The message tells how long the console stays deaf after a broken transfer, so the user knows
    // when a new request will be answered.
    EXPECT_EQ(last(), "전송을 취소했습니다\nYX40는 11초 후에 다시 요청을 받습니다");
    EXPECT_FALSE(v->busy());
    // The menus are locked during a transfer; after a cancel they have to be usable again, just as
    // after a success.
    EXPECT_TRUE(frame.menuBar()->isEnabled());
    EXPECT_TRUE(frame.option_menu()->menuAction()->isEnabled());
    EXPECT_FALSE(v->cancel_button()->isEnabled());
}

// Korean names in card mode: counted in card bytes (그림파일.bmp is 12),
// sent in KS C 5601 and shown again as typed; a console that does not
// allow format says that it refused.
TEST_F(CardUtilityView, CardModeKoreanNamesAndARefusedFormat) {
    const std::string image = cardtest::formatted_image(dir_);
    // Started without --allow-format, so the format at the end is refused while folders and files
    // still work.
    cardtest::Console console(image);
    yx::SettingsStore().write("etc", "device", console.device());
    // In UTF-8 this name takes 16 bytes and would break the limit of 12. Counted in KS C 5601,
    // with two bytes per syllable, it fits exactly.
    cardtest::write_file(dir_ + "/그림파일.bmp", cardtest::pattern(700, 1));
    MainFrame frame;
    CardUtilView* v = open(frame);
    choose({"그림파일.bmp"});
    v->add_files();
    ASSERT_EQ(v->items().size(), 1u) << last().toStdString();
    edit(v)->setText("yx:\\가가");
    v->create_dir();
    EXPECT_EQ(last(), "디렉토리 생성이 완료되었습니다");
    v->start_transfer();
    EXPECT_EQ(last(), "모두 전송했습니다");
    v->show_tree();
    ASSERT_EQ(tree(v)->topLevelItemCount(), 1);
    ASSERT_EQ(tree(v)->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree(v)->topLevelItem(0)->child(0)->text(0), "가가");
    yes_no_ = {true};
    v->format_card();
    EXPECT_EQ(last(), "포맷 도중 오류가 발생했습니다\nYX40가 포맷 요청을 거부했습니다");
    // Leaving the view ends its use of the line, and stopping the console comes next, so that the
    // image is read after both are finished with it.
    frame.switch_to(101);
    console.stop();
    cardtest::Bytes back;
    // The path is written as KS C 5601 bytes because the source text is UTF-8: B0 A1 is one "가",
    // and the folder name repeats it.
    ASSERT_TRUE(cardtest::card_file(image, "yx:\\\xB0\xA1\xB0\xA1\\\xB1\xD7\xB8\xB2\xC6\xC4\xC0\xCF.bmp", back));
    EXPECT_EQ(back, cardtest::pattern(700, 1));
}

// A transfer cancelled in the middle of a file against yxconsole: the
// item is Ready again, and sending it again (no "새 작업") stores it whole,
// the window waiting first for as long as it said.
TEST_F(CardUtilityView, CancelledFileIsSentAgain) {
    yx::serial::set_time_scale(0.1);  // the console listens again within 1.2 s
    const std::string image = cardtest::formatted_image(dir_);
    cardtest::Console console(image, 300);  // gives up on a stopped sender in 300 ms
    yx::SettingsStore().write("etc", "device", console.device());
    // 3 << 20 is 3145728 bytes, enough for the polling timer to catch the transfer in the middle.
    const cardtest::Bytes big = cardtest::pattern(3 << 20, 5);
    cardtest::write_file(dir_ + "/big.bin", big);
    MainFrame frame;
    CardUtilView* v = open(frame);
    choose({"big.bin"});
    v->add_files();
    edit(v)->setText("yx:\\");
    auto* progress = v->findChild<QProgressBar*>("ctl1042");
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // A progress above 3 shows that data is already flowing, so the cancel falls inside the
        // file and not before it. The enabled check avoids a second click while the first is being
        // handled.
        if (progress->value() > 3 && v->cancel_button()->isEnabled()) v->cancel_button()->click();
    });
    watch.start(1);
    v->start_transfer();
    // Without this stop the timer would cancel the second transfer too.
    watch.stop();
    // At scale 0.1 the usual wait of 11 s shrinks to a little over 1 s, which is rounded up to 2
    // in the message.
    EXPECT_EQ(last(), "전송을 취소했습니다\nYX40는 2초 후에 다시 요청을 받습니다");
    ASSERT_EQ(v->items()[0].state, ItemState::Ready);
    // Called at once, without waiting in the test: the view itself has to hold the request back
    // until the console listens again.
    v->start_transfer();
    EXPECT_EQ(last(), "모두 전송했습니다");
    EXPECT_EQ(v->items()[0].state, ItemState::Transferred);
    frame.switch_to(101);
    console.stop();
    // The scale is global and outlives the frame and the console, so it is put back for the tests
    // that follow.
    yx::serial::set_time_scale(1.0);
    cardtest::Bytes back;
    ASSERT_TRUE(cardtest::card_file(image, "yx:\\big.bin", back));
    // Comparing the whole content shows that nothing of the cancelled attempt remains in the
    // stored file.
    EXPECT_EQ(back, big);
}

TEST_F(CardUtilityView, PathRulesShowTheirMessages) {
    // The port cannot open, yet the cases below expect path messages, which shows that the path is
    // checked before the link.
    yx::SettingsStore().write("etc", "device", "/nonexistent/tty");
    MainFrame frame;
    CardUtilView* v = open(frame);
    // Drops the port error from opening the view, leaving the messages of the cases.
    messages_.clear();
    const struct {
        void (CardUtilView::*command)();
        const char* text;
        const char* message;
    } cases[] = {
        {&CardUtilView::create_dir, "yx:", "경로에 오류가 있습니다"},
        {&CardUtilView::create_dir, "yx:\\game\\toolongname", "디렉토리 이름이 8자를 초과했거나 없습니다"},
        {&CardUtilView::create_dir, "", "생성할 디렉토리의 전체 경로를 입력해야 합니다"},
        {&CardUtilView::remove_dir, "yx", "전체 경로를 입력해야 합니다"},
        {&CardUtilView::start_transfer, "c:\\x", "ROOT 경로는 'yx:'로 시작합니다"},
        {&CardUtilView::start_transfer, "yx:\\x", "전송할 리스트가 존재하지 않거나 이미 모두 전송했습니다"},
    };
    // The order of checks shows in the two transfer cases: the list is empty in both, but "c:\x"
    // is refused for its root and only "yx:\x" gets as far as the list.
    for (const auto& c : cases) {
        edit(v)->setText(c.text);
        (v->*c.command)();
        EXPECT_EQ(last(), c.message) << c.text;
    }
}

TEST_F(CardUtilityView, VirtualCardFlow) {
    // Has to be set before open(), since the view picks its mode and asks for an image while it is
    // being opened.
    medium_ = MediumMode::VirtualCard;
    const std::string image = cardtest::blank_image(dir_);
    open_files_ = {QString::fromStdString(image)};
    const cardtest::Bytes midi = cardtest::pattern(3000, 7);
    cardtest::write_file(dir_ + "/song.mid", midi);
    MainFrame frame;
    CardUtilView* v = open(frame);
    ASSERT_TRUE(v->image_loaded());
    EXPECT_TRUE(qobject_cast<QMenu*>(v->action(32815)->parent())->menuAction()->isEnabled());
    EXPECT_EQ(yx::SettingsStore().lookup("SMCUtil", "vsmcpath").value_or(""), dir_);

    yes_no_ = {true};
    v->format_card();
    EXPECT_TRUE(last().endsWith("\n포맷이 성공적으로 끝났습니다")) << last().toStdString();
    EXPECT_TRUE(last().startsWith("Bad block : "));
    EXPECT_EQ(messages_.back().caption, "확인");

    edit(v)->setText("yx:\\snd");
    v->create_dir();
    EXPECT_EQ(last(), "모두 끝났습니다");
    choose({"song.mid"});
    v->add_files();
    v->start_transfer();
    EXPECT_EQ(last(), "모두 전송했습니다");
    // new_job empties the list, so the same file can be added again through the dialog answer
    // still in place. Sending it a second time into the same folder ends in Error.
    v->new_job();
    v->add_files();
    v->start_transfer();
    EXPECT_EQ(last(), QString::fromStdString(dir_ + "/song.mid\n파일을 전송하는 도중 오류가 발생했습니다"));
    EXPECT_EQ(v->items()[0].state, ItemState::Error);
    EXPECT_EQ(list(v)->topLevelItem(0)->text(0), "Error");

    v->show_tree();
    ASSERT_EQ(tree(v)->topLevelItemCount(), 1);
    EXPECT_EQ(tree(v)->topLevelItem(0)->child(0)->text(0), "snd");

    // A second image, answered No: the first stays loaded and usable.
    yes_no_ = {false};
    v->open_image();
    EXPECT_TRUE(v->image_loaded());
    edit(v)->setText("yx:\\snd2");
    v->create_dir();
    EXPECT_EQ(last(), "모두 끝났습니다");
    frame.switch_to(101);  // the view goes, and the image is closed

    cardtest::Bytes back;
    ASSERT_TRUE(cardtest::card_file(image, "yx:\\snd\\song.sbg", back));
    // The MIDI file is stored under the extension sbg with 8 bytes added in front: 3000 + 8 =
    // 3008. The first four of them spell "sbg ".
    ASSERT_EQ(back.size(), midi.size() + 8);
    EXPECT_EQ(std::string(back.begin(), back.begin() + 4), "sbg ");
}

TEST_F(CardUtilityView, VirtualCardWithoutImage) {
    medium_ = MediumMode::VirtualCard;
    MainFrame frame;
    CardUtilView* v = open(frame);  // the open dialog is cancelled
    EXPECT_FALSE(v->image_loaded());
    // The confirmation is answered Yes, so the refusal comes from the missing image and not from
    // the user.
    yes_no_ = {true};
    v->format_card();
    EXPECT_EQ(last(), "가상 SMC 파일을 먼저 열어야 합니다");
    open_files_ = {QString::fromStdString(dir_ + "/missing.smc")};
    v->open_image();
    EXPECT_EQ(last(), "파일을 찾을 수 없습니다");
}

// A file that is no card image is refused with a warning and nothing is
// loaded: an empty file, random bytes.
TEST_F(CardUtilityView, NotACardIsRefused) {
    medium_ = MediumMode::VirtualCard;
    cardtest::write_file(dir_ + "/empty.smc", {});
    cardtest::write_file(dir_ + "/random.smc", cardtest::pattern(70000, 3));
    MainFrame frame;
    CardUtilView* v = open(frame);  // the first open dialog is cancelled
    // Both files go through the same view, so the second is tried after a refusal and must again
    // leave no image loaded.
    for (const char* name : {"empty.smc", "random.smc"}) {
        SCOPED_TRACE(name);
        open_files_ = {QString::fromStdString(dir_ + "/" + name)};
        v->open_image();
        EXPECT_FALSE(v->image_loaded());
        EXPECT_TRUE(last().contains("가상 SMC 파일이 아닙니다")) << last().toStdString();
        EXPECT_EQ(messages_.back().caption, "오류");
    }
}

// A listed tree follows the folders made and removed.
TEST_F(CardUtilityView, TreeFollowsFoldersMadeAndRemoved) {
    medium_ = MediumMode::VirtualCard;
    open_files_ = {QString::fromStdString(cardtest::blank_image(dir_))};
    MainFrame frame;
    CardUtilView* v = open(frame);
    ASSERT_TRUE(v->image_loaded());
    yes_no_ = {true};
    v->format_card();
    v->show_tree();
    ASSERT_EQ(tree(v)->topLevelItemCount(), 1);
    EXPECT_EQ(tree(v)->topLevelItem(0)->childCount(), 0);
    // Parents come before their children: "a" exists when "a\b" is made. The root then has two
    // children, a and c, and a has one.
    for (const char* dir : {"yx:\\a", "yx:\\a\\b", "yx:\\c"}) {
        edit(v)->setText(dir);
        v->create_dir();
    }
    QTreeWidgetItem* root = tree(v)->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->childCount(), 1);
    edit(v)->setText("yx:\\a");
    yes_no_ = {true};
    v->remove_dir();
    // The root is fetched again after the removal instead of relying on the item from before.
    // Removing "a" takes "a\b" with it, so c alone remains.
    root = tree(v)->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0).toLower(), "c");
}

TEST_F(CardUtilityView, CreationDialog) {
    MainFrame frame;
    CardImageDialog d(&frame, frame.workbench());
    EXPECT_EQ(d.makers()->currentText(), "SAMSUNG");
    EXPECT_EQ(d.models()->currentText(), "DI_32M");
    ASSERT_EQ(d.models()->count(), 8);
    EXPECT_EQ(d.models()->itemText(0), "DI_1M");
    d.makers()->setCurrentIndex(1);
    d.models()->setCurrentIndex(0);
    // Answering No makes press_create return false before a file name is asked for, and the
    // message still lists the chosen maker and model.
    yes_no_ = {false};
    EXPECT_FALSE(d.press_create());
    EXPECT_EQ(last(), "제작사 : TOSHIBA\n모델 : DI_1M\n위 정보로 파일을 생성할까요?");

    const std::string path = dir_ + "/new.smc";
    yes_no_ = {true};
    // Two answers in turn: the empty name brings the error message and a second question, the real
    // path then succeeds. Success shows no message, so the last one is still about the name.
    save_files_ = {QString(), QString::fromStdString(path)};
    EXPECT_TRUE(d.press_create());
    EXPECT_EQ(last(), "파일 이름을 올바로 입력하세요");
    const cardtest::Bytes img = cardtest::read_file(path);
    // Asserted before indexing, so a short or missing file ends the test here instead of reading
    // past the buffer.
    ASSERT_GE(img.size(), 1024u);
    EXPECT_EQ(img[0], 0x98);
    EXPECT_EQ(img[1], 0x00);
    // For DI_1M the file holds 1024 bytes in front and 2 MiB after them: 1024 + 2097152 = 2098176.
    EXPECT_EQ(img.size(), 1024u + 2u * 1024u * 1024u);
    EXPECT_EQ(yx::SettingsStore().lookup("SMCUtil", "vsmcpath").value_or(""), dir_);

    // Index -1 clears the selection of a QComboBox; press_create then has no model and refuses.
    d.models()->setCurrentIndex(-1);
    EXPECT_FALSE(d.press_create());
    EXPECT_EQ(last(), "제작사 및 모델을 꼭 선택해 주세요");
}

}  // namespace
