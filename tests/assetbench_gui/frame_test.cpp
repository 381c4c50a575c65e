/*
 * Checks the main window from outside: commands are triggered by number or switch_to is called,
 * and the active view, title, menus, status bar and stored settings are compared. Switching
 * replaces the active view and rebuilds the fifth menu, while the start view lives as long as the
 * frame. Answers to prompts come from the fixture's members, so they have to be filled in before
 * the step that asks for them.
 */
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStatusTipEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>

#include "gui/main_frame.h"
#include "gui_fixture.h"

namespace {

using ab::gui::MainFrame;

class FrameTest : public gx::GuiTest {};

// Gives a null string when there are only four menus. QString compares null and "" as equal, so
// callers can test for "" to mean that no option menu exists.
QString fifth_menu(MainFrame& f) {
    QList<QAction*> tops = f.menuBar()->actions();
    return tops.size() >= 5 ? tops[4]->text() : QString();
}

TEST_F(FrameTest, StartsWithTheEmptyViewAndTheChosenMedium) {
    // Set before the frame is built, because the constructor asks for the medium through the
    // prompt hook and keeps the answer in its workbench.
    medium_ = ab::gui::MediumMode::VirtualCard;
    MainFrame frame;
    EXPECT_EQ(frame.windowTitle(), "YX40 Dev Utility Ver 2.0.0");
    EXPECT_EQ(frame.current_utility(), 101);
    EXPECT_EQ(frame.active_view()->objectName(), "ctl101");
    EXPECT_EQ(frame.workbench().medium, ab::gui::MediumMode::VirtualCard);
    EXPECT_EQ(frame.menuBar()->actions().size(), 4);
    EXPECT_FALSE(frame.command(32773)->isEnabled());
    EXPECT_FALSE(frame.command(32774)->isEnabled());
    EXPECT_FALSE(frame.command(32802)->isEnabled());
    EXPECT_TRUE(frame.command(32776)->isChecked());
}

TEST_F(FrameTest, SwitchingSetsTitlesAndTheOptionMenu) {
    struct Case {
        int view;
        int command;
        const char* title;
        bool options;
    };
    // The order matters as all rows share one frame. The menu count goes 5, 4, 5, 5, 5, 4, 4, so
    // the option menu is added, removed and replaced, and the last row returns to the start view
    // with its plain title.
    const Case cases[] = {
        {152, 32783, "YX40 Dev Utility Ver 2.0.0  -  Image Utility", true},
        {157, 32803, "YX40 Dev Utility Ver 2.0.0  -  YXX Utility", false},
        {149, 32780, "YX40 Dev Utility Ver 2.0.0  -  Sound Utility", true},
        {131, 32775, "YX40 Dev Utility Ver 2.0.0  -  Font Utility", true},
        {153, 32789, "YX40 Dev Utility Ver 2.0.0  -  SMC Utility", true},
        {176, 32819, "YX40 Dev Utility Ver 2.0.0  -  Sound Font Utility", false},
        {101, 32776, "YX40 Dev Utility Ver 2.0.0", false},
    };
    register_palette();
    MainFrame frame;
    for (const Case& c : cases) {
        // Adds the view number to failure messages, which would otherwise not tell the rows apart.
        SCOPED_TRACE(c.view);
        frame.command(c.command)->trigger();
        EXPECT_EQ(frame.current_utility(), c.view);
        EXPECT_EQ(frame.active_view()->number(), c.view);
        EXPECT_EQ(frame.windowTitle(), c.title);
        EXPECT_TRUE(frame.command(c.command)->isChecked());
        EXPECT_EQ(fifth_menu(frame), c.options ? "옵션" : "");
        EXPECT_EQ(frame.menuBar()->actions().size(), c.options ? 5 : 4);
    }
}

TEST_F(FrameTest, ViewsAreRecreatedAndTheStartViewKept) {
    register_palette();
    MainFrame frame;
    ab::gui::UtilityView* start = frame.active_view();
    frame.switch_to(152);
    // A QPointer turns null when its object is destroyed, so it can tell a deleted view from a
    // hidden one. No event loop runs before the check below, so the old view must be gone when
    // switch_to returns.
    QPointer<ab::gui::UtilityView> image = frame.active_view();
    frame.switch_to(152);  // the current utility again: nothing happens
    EXPECT_EQ(frame.active_view(), image.data());
    EXPECT_TRUE(start->isHidden());

    frame.switch_to(101);
    EXPECT_TRUE(image.isNull());  // its work is lost
    EXPECT_EQ(frame.active_view(), start);
    EXPECT_EQ(frame.windowTitle(), "YX40 Dev Utility Ver 2.0.0");
    EXPECT_EQ(fifth_menu(frame), "");

    frame.switch_to(152);
    EXPECT_NE(frame.active_view(), nullptr);
    // The new view is not compared with the old one, since the freed address may be used again.
    EXPECT_NE(frame.active_view(), start);
    // Leaving and coming back makes yet another view, so a menu still tied to the earlier one
    // would show up here.
    frame.switch_to(157);
    frame.switch_to(152);
    // The image utility's option menu belongs to the new view.
    QMenu* options = frame.option_menu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->objectName(), "ctl151");
    QStringList names;
    for (QAction* a : options->actions())
        if (!a->isSeparator()) names << a->objectName();
    EXPECT_EQ(names, QStringList({"ctl32786", "ctl32805", "ctl32806", "ctl32785", "ctl32787", "ctl32788"}));
}

TEST_F(FrameTest, IdleTextComesBackAfterMenuHints) {
    MainFrame frame;
    // isVisible is true only if the parents are shown too, so the label checks need a shown frame.
    frame.show();
    QLabel* idle = frame.statusBar()->findChild<QLabel*>("idleText");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->text(), "준비");
    EXPECT_TRUE(idle->isVisible());
    // What a menu does while the pointer moves over its items: a hint,
    // then an empty hint as it leaves them.
    QStatusTipEvent hint("도움말");
    // QMainWindow passes the hint to its status bar as a temporary message, which hides the normal
    // widgets until an empty hint clears it.
    QApplication::sendEvent(&frame, &hint);
    EXPECT_FALSE(idle->isVisible());
    // Braces are needed: with round brackets the line would declare a function.
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(&frame, &none);
    EXPECT_TRUE(idle->isVisible());
    EXPECT_EQ(idle->text(), "준비");
    // No lock-key indicators that never light.
    for (const char* indicator : {"CAP", "NUM", "SCRL"})
        for (QLabel* l : frame.statusBar()->findChildren<QLabel*>())
            EXPECT_NE(l->text(), indicator);
}

TEST_F(FrameTest, ToolbarAndStatusBarToggle) {
    MainFrame frame;
    frame.show();
    EXPECT_TRUE(frame.statusBar()->isVisible());
    frame.command(59393)->trigger();
    EXPECT_FALSE(frame.statusBar()->isVisible());
    frame.command(59393)->trigger();
    EXPECT_TRUE(frame.statusBar()->isVisible());
}

TEST_F(FrameTest, DefaultPaletteStoresFolderAndPath) {
    MainFrame frame;
    // One name is queued for two triggers, so the second gets an empty answer, which means Cancel.
    // The file is never written: the command stores the path without reading it.
    open_files_.push_back(qfile("pal/std.act"));
    frame.command(32810)->trigger();
    ASSERT_EQ(file_requests_.size(), 1u);
    EXPECT_EQ(file_requests_[0].filter, "팔레트파일(*.act)|*.act||");
    EXPECT_EQ(file_requests_[0].default_suffix, "act");
    EXPECT_TRUE(file_requests_[0].must_exist);
    yx::SettingsStore s;
    // palpath takes the folder part and paldft the full path of the same choice.
    EXPECT_EQ(s.lookup("etc", "palpath"), file("pal"));
    EXPECT_EQ(s.lookup("etc", "paldft"), file("pal/std.act"));
    frame.command(32810)->trigger();  // Cancel keeps what was stored
    EXPECT_EQ(s.lookup("etc", "paldft"), file("pal/std.act"));
}

}  // namespace
