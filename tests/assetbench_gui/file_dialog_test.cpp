/*
 * Checks WorkbenchFileDialog over a small folder tree, first through its methods and then with
 * keys and mouse on a shown dialog. A dialog starts from a folder, a filter text and a flag that
 * is true for opening and false for saving. Names are then typed, picked or activated, and the
 * outcome is read from result(), result_names() and current_folder(). The result names carry no
 * folder, so the current folder is part of the answer. The expected lists depend on the files made
 * in the set-up, so adding one there changes several tests.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <filesystem>

#include "gui/workbench_file_dialog.h"
#include "gui_fixture.h"

namespace {

using ab::gui::WorkbenchFileDialog;

class FileDialogTest : public gx::GuiTest {
protected:
    void SetUp() override {
        // Has to run first, because file() builds its paths on the scratch folder kept by the base
        // class.
        gx::GuiTest::SetUp();
        std::filesystem::create_directories(file("work/sub"));
        // B.GFT is there for case: it has to match *.gft and sorts ahead of a.gft. d.bmp fits
        // neither named type and so shows up only under *.*.
        for (const char* n : {"work/a.gft", "work/B.GFT", "work/c.txt", "work/d.bmp", "work/sub/e.gft"})
            write_bytes(n, "x");
    }
};

// Pairs of label and pattern separated by bars, with a double bar at the end. The rows are 0 for
// *.gft, 1 for *.txt and 2 for *.*, the numbers that choose_type takes.
const char* kFontFilter = "폰트 파일 (*.gft)|*.gft|텍스트 (*.txt)|*.txt|모든 파일 (*.*)|*.*||";

TEST_F(FileDialogTest, ListsFoldersAndFilesOfTheCurrentType) {
    WorkbenchFileDialog d(nullptr, "폰트", qfile("work"), kFontFilter, false);
    EXPECT_EQ(d.windowTitle(), "폰트");
    EXPECT_EQ(d.findChild<QLabel*>("ctl1008")->text(), qfile("work"));
    EXPECT_EQ(d.patterns(), QStringList({"*.gft", "*.txt", "*.*"}));
    EXPECT_EQ(d.findChild<QComboBox*>("ctl1011")->itemText(0), "폰트 파일 (*.gft)");
    // Folders are listed whatever the type is, sorted in among the files by name, with upper case
    // before lower case.
    EXPECT_EQ(d.listed_names(), QStringList({"..", "B.GFT", "a.gft", "sub"}));
    d.choose_type(1);
    EXPECT_EQ(d.listed_names(), QStringList({"..", "c.txt", "sub"}));
    d.choose_type(2);
    // The parent entry, the four files and sub make 6.
    EXPECT_EQ(d.listed_names().size(), 6);
}

TEST_F(FileDialogTest, NoFilterGivesAllFiles) {
    WorkbenchFileDialog d(nullptr, "t", qfile("work"), "", true);
    EXPECT_EQ(d.patterns(), QStringList({"*.*"}));
    EXPECT_EQ(d.findChild<QComboBox*>("ctl1011")->itemText(0), "모든파일 (*.*)");
}

TEST_F(FileDialogTest, TypedNamesTakeTheExtensionOfTheType) {
    struct Case {
        const char* typed;
        int type;
        const char* result;
    };
    // Only the last extension is replaced, so spaced.name.x becomes spaced.name.gft, and blanks at
    // both ends are dropped. Names joined by a bar are left alone: a.gft|b.gft does not turn into
    // .txt under type 1.
    const Case cases[] = {
        {"font.txt", 0, "font.gft"},
        {"font", 0, "font.gft"},
        {"  spaced.name.x  ", 0, "spaced.name.gft"},
        {"keep.bin", 2, "keep.bin"},  // "*" keeps any name
        {"a.gft|b.gft", 1, "a.gft|b.gft"},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, since press_ok ends it. In save mode the typed files need
        // not exist.
        WorkbenchFileDialog d(nullptr, "t", qfile("work"), kFontFilter, false);
        d.choose_type(c.type);
        d.name_edit()->setText(c.typed);
        EXPECT_TRUE(d.press_ok()) << c.typed;
        EXPECT_EQ(d.result_names(), c.result) << c.typed;
    }
}

TEST_F(FileDialogTest, EmptyNameOrCancelEndsAsCancelled) {
    WorkbenchFileDialog d(nullptr, "t", qfile("work"), kFontFilter, false);
    // Blanks are trimmed, so this counts as an empty name, and even OK then ends as a cancel.
    d.name_edit()->setText("   ");
    EXPECT_FALSE(d.press_ok());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    WorkbenchFileDialog e(nullptr, "t", qfile("work"), kFontFilter, false);
    e.name_edit()->setText("x");
    e.press_cancel();
    EXPECT_EQ(e.result_names(), "");
    EXPECT_EQ(e.result(), QDialog::Rejected);
}

TEST_F(FileDialogTest, SelectedFilesAreJoinedInListOrder) {
    WorkbenchFileDialog d(nullptr, "t", qfile("work"), kFontFilter, true);
    // Given in another order than the list has, to show that the joined text follows the list.
    d.select_names({"a.gft", "B.GFT", "sub"});
    EXPECT_EQ(d.name_edit()->text(), "B.GFT|a.gft");  // folders are skipped
    EXPECT_TRUE(d.press_ok());
    EXPECT_EQ(d.result_names(), "B.GFT|a.gft");
}

TEST_F(FileDialogTest, NameThatIsNotEditableKeepsTheInitialName) {
    WorkbenchFileDialog d(nullptr, "t", qfile("work"), kFontFilter, false);
    d.set_initial_name("fixed.gft");
    d.set_name_editable(false);
    EXPECT_FALSE(d.name_edit()->isEnabled());
    d.select_names({"a.gft"});
    EXPECT_EQ(d.name_edit()->text(), "fixed.gft");
}

TEST_F(FileDialogTest, DoubleClickEntersFoldersAndTakesFiles) {
    WorkbenchFileDialog d(nullptr, "t", qfile("work"), kFontFilter, true);
    d.activate("sub");
    EXPECT_EQ(d.current_folder(), qfile("work/sub"));
    EXPECT_EQ(d.findChild<QLabel*>("ctl1008")->text(), qfile("work/sub"));
    // Tells whether the current folder differs from the one at the start, not whether the user
    // ever moved: it is false again after going back up.
    EXPECT_TRUE(d.folder_changed());
    EXPECT_EQ(d.listed_names(), QStringList({"..", "e.gft"}));
    EXPECT_TRUE(d.isHidden() || d.result() == 0);
    d.activate("..");
    EXPECT_EQ(d.current_folder(), qfile("work"));
    EXPECT_FALSE(d.folder_changed());
    // Activating a file accepts the dialog at once, without press_ok.
    d.activate("a.gft");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.result_names(), "a.gft");
}

// The keys and the mouse as a person uses them, on a shown dialog.
class FileDialogKeys : public FileDialogTest {
protected:
    static void make_current(QListWidget* list, const QString& name) {
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        // A failure here returns only from this helper, so the calling test would go on with the
        // old current item.
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list->setCurrentItem(found.first());
    }
};

TEST_F(FileDialogKeys, EnterOnAFolderEntersItAndTheDialogStaysOpen) {
    // Qt has separate codes for the main Return key and the keypad Enter key, so each is tried.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        WorkbenchFileDialog d(nullptr, "t", qfile("work"), kFontFilter, false);
        // show() returns at once, unlike exec(), so the test itself can go on sending keys.
        d.show();
        d.list()->setFocus();
        make_current(d.list(), "sub");
        QTest::keyClick(d.list(), key);
        EXPECT_EQ(d.current_folder(), qfile("work/sub"));
        EXPECT_TRUE(d.isVisible());
        // A dialog normally passes Return on to its default button, so a key the list did not use
        // up could have accepted it here.
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.result_names(), "");
        // Enter on ".." goes back up, still open.
        make_current(d.list(), "..");
        QTest::keyClick(d.list(), key);
        EXPECT_EQ(d.current_folder(), qfile("work"));
        EXPECT_TRUE(d.isVisible());
    }
}

TEST_F(FileDialogKeys, EnterOnAFileTakesIt) {
    WorkbenchFileDialog d(nullptr, "t", qfile("work"), kFontFilter, false);
    d.show();
    d.list()->setFocus();
    make_current(d.list(), "sub");
    QTest::keyClick(d.list(), Qt::Key_Return);
    // This relies on the list making ".." its current row after entering the folder and keeping
    // the focus; one step down then lands on e.gft.
    QTest::keyClick(d.list(), Qt::Key_Down);  // ".." then e.gft
    QTest::keyClick(d.list(), Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.result_names(), "e.gft");
    EXPECT_EQ(d.current_folder(), qfile("work/sub"));
}

TEST_F(FileDialogKeys, ATypedFolderIsEnteredNotTaken) {
    // The same folder as a bare name, as a full path and with a slash at the end.
    for (const QString& typed : {QString("sub"), qfile("work/sub"), QString("sub/")}) {
        WorkbenchFileDialog d(nullptr, "t", qfile("work"), kFontFilter, false);
        d.show();
        d.name_edit()->setFocus();
        QTest::keyClicks(d.name_edit(), typed);
        QTest::keyClick(d.name_edit(), Qt::Key_Return);
        EXPECT_EQ(d.current_folder(), qfile("work/sub")) << typed.toStdString();
        EXPECT_TRUE(d.isVisible());
        // The field has to be emptied on entering, or the next keys would be added to the folder
        // name.
        EXPECT_EQ(d.name_edit()->text(), "");
        // A file name typed there is then taken with the type's extension.
        QTest::keyClicks(d.name_edit(), "new");
        QTest::keyClick(d.name_edit(), Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.result_names(), "new.gft");
    }
}

// A typed path to a file, full or relative, ends with its folder as the
// current one and its last part as the name, so folder + "/" + name is
// the path typed, in save mode and in open mode.
TEST_F(FileDialogKeys, ATypedPathToAFileIsTakenWhole) {
    struct Case {
        QString typed;
        bool open;
        const char* folder;
        const char* name;
    };
    // The two save cases name files that do not exist, and the two open cases use files from the
    // set-up. Relative paths start at work, so "../work/sub/e.gft" goes up and back down into
    // work/sub, and "sub/new" still gets the type's extension.
    const Case cases[] = {
        {qfile("work/sub/new.gft"), false, "work/sub", "new.gft"},
        {"sub/new", false, "work/sub", "new.gft"},
        {"../work/sub/e.gft", true, "work/sub", "e.gft"},
        {qfile("work/a.gft"), true, "work", "a.gft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        WorkbenchFileDialog d(nullptr, "t", qfile("work"), kFontFilter, c.open);
        d.show();
        // The focus starts in the name field: typing goes there at once.
        EXPECT_EQ(d.focusWidget(), d.name_edit());
        QTest::keyClicks(d.name_edit(), c.typed);
        QTest::keyClick(d.name_edit(), Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.current_folder(), qfile(c.folder));
        EXPECT_EQ(d.result_names(), c.name);
    }
}

// What cannot be taken says so and the dialog stays open: a path into a
// folder that is not there, a single file to open that is not there.
TEST_F(FileDialogKeys, MissingFoldersAndFilesAreNamed) {
    // In the first case the file is missing too, but the folder is what gets reported.
    const struct {
        const char* typed;
        const char* says;
    } cases[] = {{"nowhere/x.gft", "폴더를 찾을 수 없습니다"}, {"gone.gft", "파일을 찾을 수 없습니다"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Open mode matters for gone.gft: in save mode a name that does not exist is accepted.
        WorkbenchFileDialog d(nullptr, "t", qfile("work"), kFontFilter, true);
        d.show();
        QTest::keyClicks(d.name_edit(), c.typed);
        QTest::keyClick(d.name_edit(), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_NE(d.result(), QDialog::Accepted);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_TRUE(messages_.back().text.contains(c.says)) << messages_.back().text.toStdString();
        // The record belongs to the fixture and lasts over both cases, so without this the count
        // of 1 would fail in the second.
        messages_.clear();
    }
}

// A name picked in the list stays behind when another folder is entered;
// a typed one goes along.
TEST_F(FileDialogKeys, ThePickedNameStaysWithItsFolder) {
    WorkbenchFileDialog d(nullptr, "t", qfile("work"), kFontFilter, true);
    d.select_names({"a.gft"});
    EXPECT_EQ(d.name_edit()->text(), "a.gft");
    d.activate("sub");
    EXPECT_EQ(d.name_edit()->text(), "");
    WorkbenchFileDialog save(nullptr, "t", qfile("work"), kFontFilter, false);
    // A name set this way counts as typed, not picked, so it goes along to the other folder.
    save.set_initial_name("mine");
    save.activate("sub");
    EXPECT_EQ(save.name_edit()->text(), "mine");
    save.show();
    // Puts the cursor after "mine" with nothing selected, so the 2 is appended and does not
    // replace the name.
    save.name_edit()->end(false);
    QTest::keyClicks(save.name_edit(), "2");
    save.activate("..");
    EXPECT_EQ(save.name_edit()->text(), "mine2");
}

TEST_F(FileDialogKeys, DoubleClickOnAFolderEntersIt) {
    WorkbenchFileDialog d(nullptr, "t", qfile("work"), kFontFilter, false);
    d.show();
    // The item positions used below are dependable only once the window is laid out and on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const QList<QListWidgetItem*> found = d.list()->findItems("sub", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QPoint at = d.list()->visualItemRect(found.first()).center();
    // Item views take mouse events on their viewport, and visualItemRect gives viewport
    // coordinates. The plain click comes first, as it does when a person double-clicks.
    QTest::mouseClick(d.list()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(d.list()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(d.current_folder(), qfile("work/sub"));
    EXPECT_TRUE(d.isVisible());
}

TEST_F(FileDialogTest, RootHasNoParentEntry) {
    WorkbenchFileDialog d(nullptr, "t", "/", "", true);
    EXPECT_FALSE(d.listed_names().contains(".."));
}

}  // namespace
