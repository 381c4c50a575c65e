// The workbench as people use a desktop program: files dropped on the
// views, the recent-file list, the usual shortcut keys and the image
// utility's add dialog.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "gui/card_util_view.h"
#include "gui/font_util_view.h"
#include "gui/gxf_view.h"
#include "gui/image_util_view.h"
#include "gui/main_frame.h"
#include "gui/sound_util_view.h"
#include "gui/workbench_file_dialog.h"
#include "gui_fixture.h"

namespace {

using namespace ab::gui;

// The helpers act through Qt events and the frame's own switching, not by calling a view's drop
// code directly, so the tests also cover whether a widget accepts a drag at all.
class DesktopUse : public gx::GuiTest {
protected:
    // What a file manager sends: the files as URLs. Returns whether the
    // target took the drag and then the drop.
    static bool drop(QWidget* target, const QStringList& paths) {
        // Both events keep only a pointer to this object. That is enough because sendEvent returns
        // after the event has been handled, while the data is still alive.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // Under Qt a widget that refuses the drag enter gets no drop, so the helper stops here. A
        // false result therefore does not tell which of the two steps was refused.
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }
    template <typename View>
    static View* open(MainFrame& frame, int number) {
        frame.switch_to(number);
        // The cast gives null when another view is active, for example when a question was
        // answered No and the switch did not happen.
        return dynamic_cast<View*>(frame.active_view());
    }
    // Shows the frame and makes it the active window, so keys reach it.
    static void show_active(MainFrame& frame) {
        frame.show();
        QApplication::setActiveWindow(&frame);
        // A fatal assertion returns only from the function it stands in, so after a failure here
        // the calling test still runs on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    }
};

TEST_F(DesktopUse, DroppedFilesGoToTheViewThatTakesThem) {
    register_palette();
    make_picture("a.bmp", 8, 8, "BMP3");
    make_picture("b.pcx", 6, 5, "PCX");
    write_bytes("notes.txt", "x");
    MainFrame frame;
    auto* image = open<ImageUtilView>(frame, 152);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(drop(image, {qfile("notes.txt")}));
    // One usable file is enough for the drop to be accepted. The text file between the two
    // pictures is passed over, and the pictures keep the order in which they were dropped.
    EXPECT_TRUE(drop(image, {qfile("a.bmp"), qfile("notes.txt"), qfile("b.pcx")}));
    ASSERT_EQ(image->entries().size(), 2u);
    EXPECT_EQ(image->entries().front().path, file("a.bmp"));
    EXPECT_EQ(image->entries().back().path, file("b.pcx"));
    // Empties the record so that the comparison below sees only what the repeated drop says.
    messages_.clear();
    EXPECT_TRUE(drop(image, {qfile("a.bmp")}));  // listed already: named, not added
    EXPECT_EQ(shown(), QStringList({"확인: " + qfile("a.bmp") + " \n 이미 열려있는 파일입니다"}));

    write_bytes("font.hft", std::string(64, '\0'));
    // Must be queued before the switch: the image list is not empty, so the frame asks, and an
    // empty queue answers No, which would leave the image view open and make the cast give null.
    yes_no_.push_back(true);  // the picture list may go
    auto* font = open<FontUtilView>(frame, 131);
    EXPECT_TRUE(drop(font, {qfile("font.hft")}));
    EXPECT_EQ(font->source_path(), qfile("font.hft"));

    write_bytes("prog.axf", std::string(64, '\x01'));
    make_picture("icon.bmp", 32, 32, "BMP3");
    // No answer is queued for this switch, so it relies on the font view letting go without a
    // question.
    auto* gxf = open<GxfView>(frame, 157);
    // One drop fills both fields, sorted by kind: the .axf becomes the executable and the .bmp the
    // icon.
    EXPECT_TRUE(drop(gxf, {qfile("prog.axf"), qfile("icon.bmp")}));
    EXPECT_EQ(gxf->executable_path(), qfile("prog.axf"));
    EXPECT_EQ(gxf->icon_path(), qfile("icon.bmp"));
}

TEST_F(DesktopUse, FilesDroppedOnTheCardUtilityAreListedForSending) {
    medium_ = MediumMode::VirtualCard;  // no line, no image needed to list files
    write_bytes("game.gxf", "x");
    // The name has 13 characters with its extension, 9 + 4, one more than the 12 allowed; game.gxf
    // has 8.
    write_bytes("thirteen1.gxf", "x");
    MainFrame frame;
    auto* card = open<CardUtilView>(frame, 153);
    ASSERT_NE(card, nullptr);
    messages_.clear();
    // The drop counts as accepted although one of its two files is turned down with a message.
    EXPECT_TRUE(drop(card, {qfile("game.gxf"), qfile("thirteen1.gxf")}));
    ASSERT_EQ(card->items().size(), 1u);
    EXPECT_EQ(card->items()[0].path, file("game.gxf"));
    EXPECT_EQ(shown(), QStringList({"확인: 파일 이름은 12자를 넘을 수 없습니다"}));
}

TEST_F(DesktopUse, APictureDroppedOnTheEmptyWindowOpensTheImageUtility) {
    register_palette();
    make_picture("a.bmp", 8, 8, "BMP3");
    MainFrame frame;
    EXPECT_TRUE(drop(&frame, {qfile("a.bmp")}));
    EXPECT_EQ(frame.current_utility(), 152);
    auto* image = dynamic_cast<ImageUtilView*>(frame.active_view());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->entries().size(), 1u);
    // Over a utility the frame takes nothing the view does not.
    EXPECT_FALSE(drop(&frame, {qfile("a.bmp")}));
}

TEST_F(DesktopUse, RecentFilesReopenInTheirUtility) {
    register_palette();
    make_picture("a.bmp", 8, 8, "BMP3");
    // The length is passed because the text holds zero bytes, at which a plain C string would end.
    // It is 14 bytes of header chunk plus 12 bytes of track chunk, 26 in all.
    write_bytes("tune.mid", std::string("MThd\0\0\0\6\0\1\0\1\0\x60MTrk\0\0\0\4\0\xff\x2f\0", 26));
    {
        MainFrame frame;
        // With nothing opened yet the action does not exist at all; it is not merely disabled or
        // hidden.
        EXPECT_EQ(frame.findChild<QAction*>("recentFile1"), nullptr);
        auto* image = open<ImageUtilView>(frame, 152);
        drop(image, {qfile("a.bmp")});
        yes_no_.push_back(true);  // the picture list may go
        auto* sound = open<SoundUtilView>(frame, 149);
        drop(sound, {qfile("tune.mid")});
    }
    MainFrame frame;  // the list outlives the run
    QAction* newest = frame.findChild<QAction*>("recentFile1");
    QAction* older = frame.findChild<QAction*>("recentFile2");
    ASSERT_NE(newest, nullptr);
    ASSERT_NE(older, nullptr);
    // The file dropped last comes first. The ampersand makes the digit the menu mnemonic.
    EXPECT_EQ(newest->text(), "&1 " + qfile("tune.mid"));
    EXPECT_EQ(older->text(), "&2 " + qfile("a.bmp"));
    // The new frame has no list to lose, so this needs no answer in the queue.
    older->trigger();
    EXPECT_EQ(frame.current_utility(), 152);
    auto* image = dynamic_cast<ImageUtilView*>(frame.active_view());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->entries().size(), 1u);
    EXPECT_EQ(image->entries().front().path, file("a.bmp"));

    // A recent file of another kind asks before the list goes; No keeps
    // the utility and its list, Yes switches.
    shown(true);
    // Looked up again because the menu entries may have been made anew since. The text check shows
    // that reopening a.bmp did not move it ahead of tune.mid.
    newest = frame.findChild<QAction*>("recentFile1");
    ASSERT_NE(newest, nullptr);
    ASSERT_TRUE(newest->text().endsWith("tune.mid"));
    // The answer queue is empty here, so the question gets the default No.
    newest->trigger();
    EXPECT_EQ(shown(true), QStringList({"확인: 작업 중인 목록이 사라집니다.\n다른 유틸리티로 바꾸시겠습니까?"}));
    EXPECT_EQ(frame.current_utility(), 152);
    EXPECT_EQ(image->entries().size(), 1u);
    yes_no_.push_back(true);
    newest->trigger();
    EXPECT_EQ(frame.current_utility(), 149);
}

TEST_F(DesktopUse, ShortcutKeysReachTheirCommands) {
    register_palette();
    MainFrame frame;
    show_active(frame);
    frame.switch_to(152);
    int dialogs = 0;
    // Stands in for the add dialog: it counts each opening and returns false, as a cancelled
    // dialog would, so nothing is added.
    file_dialog_ = [&dialogs](WorkbenchFileDialog&) {
        ++dialogs;
        return false;
    };
    QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 1);  // the add dialog
    // Ctrl+E with the cursor in the name field, which would take it as
    // "end of line", still exports the selected picture.
    make_picture("a.bmp", 8, 8, "BMP3");
    auto* image = dynamic_cast<ImageUtilView*>(frame.active_view());
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(drop(image, {qfile("a.bmp")}));
    // Row 0 is the picture just dropped; the export works on the row selected here.
    image->findChild<QComboBox*>("ctl1026")->setCurrentIndex(0);
    QLineEdit* name = image->findChild<QLineEdit*>("ctl1035");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    shown(true);
    QTest::keyClick(name, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(shown(true), QStringList({"확인: 모두 끝났습니다"}));
    EXPECT_TRUE(std::filesystem::exists(file("a.yxg")));
    frame.setFocus();
    show_active(frame);
    // The key lists are compared in order, so Ctrl+E has to stay ahead of Ctrl+S.
    const struct {
        int command;
        QStringList keys;
    } cases[] = {{57665, {"Ctrl+Q"}}, {57664, {"F1"}}, {32785, {"Ctrl+O"}}, {32787, {"Ctrl+E", "Ctrl+S"}}};
    for (const auto& c : cases) {
        // Actions are found by object name, "ctl" plus the command number, such as ctl57665 for
        // Ctrl+Q. Those not found under the frame are looked for under the active view.
        QAction* a = frame.findChild<QAction*>(QString("ctl%1").arg(c.command));
        if (!a) a = frame.active_view()->findChild<QAction*>(QString("ctl%1").arg(c.command));
        ASSERT_NE(a, nullptr) << c.command;
        QStringList keys;
        for (const QKeySequence& k : a->shortcuts()) keys << k.toString();
        EXPECT_EQ(keys, c.keys) << c.command;
    }
    // F1 opens the about box; Ctrl+Q ends the program.
    bool about = false;
    // The timer has to be set before F1 is sent, because a modal box holds up keyClick until it is
    // closed. If no box is up when it fires, the flag stays false and the check fails.
    QTimer::singleShot(50, &frame, [&about] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            about = box->windowTitle() == "Assetbench 정보";
            box->close();
        }
    });
    QTest::keyClick(&frame, Qt::Key_F1);
    EXPECT_TRUE(about);
    // The frame may not be the active window right after the box closes, and Ctrl+Q has to reach
    // it.
    show_active(frame);
    QTest::keyClick(&frame, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(DesktopUse, AddDialogOpensOnBmpAndKeepsATypedExistingName) {
    register_palette();
    make_picture("big.bmp", 8, 8, "BMP3");
    MainFrame frame;
    auto* image = open<ImageUtilView>(frame, 152);
    // No row has the index -1, so a hook that never ran cannot pass for the expected row 1.
    int first_type = -1;
    file_dialog_ = [this, &first_type](WorkbenchFileDialog& d) {
        // Read before choose_type changes it, so this is the type the dialog opened with.
        first_type = d.findChild<QComboBox*>("ctl1011")->currentIndex();
        d.set_current_folder(qfile("."));
        d.choose_type(0);  // PCX chosen, then a BMP name typed
        // With the PCX type chosen, a typed name would normally get that type's extension. Since
        // big.bmp exists in the folder, it is kept as typed.
        d.name_edit()->setText("big.bmp");
        return d.press_ok();
    };
    image->add_pictures();
    EXPECT_EQ(first_type, 1);
    ASSERT_EQ(image->entries().size(), 1u);
    // The "./" comes from the folder set in the hook: qfile(".") ends in "/." and the name is
    // appended to it unchanged.
    EXPECT_EQ(image->entries().front().path, file("./big.bmp"));
}

}  // namespace
