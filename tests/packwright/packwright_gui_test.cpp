// The Packwright frame and maker dialogs, driven offscreen.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "gui/packwright_window.h"
#include "package_fixture.h"
#include "qt_offscreen.h"

namespace pwtest {
namespace {

// Qt allows widgets only once a QApplication exists, so SetUp calls this before any test builds a
// window or dialog.
QApplication& app() { return yxtest::offscreen_app(); }

// Replaces the four prompts a maker can raise with lambdas that record what was asked and hand
// back a prepared answer, so no test waits for a person. An empty answer stands for a cancelled
// prompt.
class PackwrightGui : public TempTree {
protected:
    void SetUp() override {
        TempTree::SetUp();
        app();
        // The lambda reads folder_answer_ when it is called, not when it is installed, so a test
        // may change the answer after the dialog is built. The save and open hooks work the same
        // way.
        hooks_.choose_folder = [this](QWidget*, const QString& title) {
            folder_title_ = title;
            return folder_answer_;
        };
        hooks_.choose_save = [this](QWidget*, const QString& filter) {
            save_filter_ = filter;
            return save_answer_;
        };
        hooks_.choose_open = [this](QWidget*, const QString& filter) {
            open_filter_ = filter;
            return open_answer_;
        };
        // Caption and text are joined with a bar so that one string comparison checks both.
        hooks_.message = [this](QWidget*, const QString& caption, const QString& text) {
            messages_.push_back(caption + "|" + text);
        };
    }

    // Looks a control up by type and object name together, so W has to match the real class.
    // Numbers are local to a window: 1012 is a push button in the frame but a line edit in the
    // maker dialog.
    template <class W>
    static W* control(QWidget* dialog, int number) {
        W* w = dialog->findChild<W*>(QStringLiteral("ctl%1").arg(number));
        EXPECT_NE(w, nullptr) << number;
        return w;
    }
    // The press and release are delivered before this returns, so the effects of the command can
    // be checked on the next line.
    static void click(QWidget* dialog, int number) {
        QTest::mouseClick(control<QPushButton>(dialog, number), Qt::LeftButton);
    }
    static void fill(QWidget* dialog, int number, const QString& text) {
        control<QLineEdit>(dialog, number)->setText(text);
    }
    static QString listing(QWidget* dialog) {
        return control<QPlainTextEdit>(dialog, 1011)->toPlainText();
    }

    pw::MakerHooks hooks_;
    QString folder_answer_, save_answer_, open_answer_;
    QString folder_title_, save_filter_, open_filter_;
    QStringList messages_;
};

TEST_F(PackwrightGui, FrameOffersOnlyThePackageMaker) {
    pw::PackwrightWindow window(hooks_);
    // Child widgets report themselves invisible until their window is shown. Without this call the
    // check that 1006 is hidden would pass for the wrong reason.
    window.show();
    auto* fpk = control<QPushButton>(&window, 1012);
    auto* yxt = control<QPushButton>(&window, 1006);
    EXPECT_TRUE(fpk->isVisible());
    EXPECT_FALSE(yxt->isVisible());
    QStringList opened;
    QObject::connect(window.view(), &pw::PackwrightView::maker_opened, [&](pw::MakerDialog* d) {
        opened << d->windowTitle() + "|" + control<QLineEdit>(d, 1010)->text();
        // The zero timer fires only from a running event loop, so accept() comes after this slot
        // has returned and ends the dialog that has just been opened.
        QTimer::singleShot(0, d, &QDialog::accept);
    });
    QTest::mouseClick(fpk, Qt::LeftButton);
    window.view()->open_patch_maker();  // built in full, only not offered
    EXPECT_EQ(opened, (QStringList{"FPK maker|yx:\\yxmm", "YXT maker|yx:\\game"}));
}

TEST_F(PackwrightGui, MakeThenReadAPackage) {
    put(src() / "a.bin", "abc");
    pw::MakerDialog d(yx::PackageVariant::Package, nullptr, hooks_);
    // Fields start empty, the numbers at 0.
    EXPECT_EQ(control<QLineEdit>(&d, 1012)->text(), "");
    EXPECT_EQ(control<QLineEdit>(&d, 1000)->text(), "0");
    EXPECT_EQ(control<QLineEdit>(&d, 1013)->maxLength(), 31);
    // The listing checked below shows what each field feeds: 1012 the name, 1000 and 1001 the two
    // halves of the version, 1002 the title, 1013 the developer, and 1006 to 1008 year, month and
    // day.
    fill(&d, 1012, "game");
    fill(&d, 1000, "2");
    fill(&d, 1001, "5");
    fill(&d, 1002, "Title");
    fill(&d, 1013, "Dev");
    fill(&d, 1006, "2024");
    fill(&d, 1007, "3");
    fill(&d, 1008, "9");
    folder_answer_ = QString::fromStdString(src().string());
    // The folder has to be chosen before 1005 is clicked; without one that command stops with an
    // error.
    click(&d, 1004);
    EXPECT_EQ(folder_title_, "소스 폴더 선택");
    save_answer_ = QString::fromStdString(out().string());
    click(&d, 1005);
    EXPECT_EQ(save_filter_, "YX40 free package file (*.fpk)");
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join("\n").toStdString();
    ASSERT_TRUE(fs::exists(out()));
    const QString made = listing(&d);
    EXPECT_TRUE(made.startsWith("app. name : game\nversion : 2.5\ntitle : Title\ndeveloper : Dev\n"
                                "date : 2024-03-09\nroot target path : yx:\\yxmm\n"));
    // The path is empty because a.bin lies directly in the source folder. The closing record takes
    // a number of its own, so one file gives 01 and 02.
    EXPECT_TRUE(made.endsWith("[01] file\n\tpath : \n\tname : a.bin\n\tdata size : 3 bytes\n[02] end\n"));

    // Emptied first, so that an equal text afterwards can only come from reading the package back.
    control<QPlainTextEdit>(&d, 1011)->clear();
    open_answer_ = save_answer_;
    click(&d, 1009);
    EXPECT_EQ(open_filter_, "YX40 fre package file (*.fpk)");
    EXPECT_EQ(listing(&d), made);
}

TEST_F(PackwrightGui, CommandsThatStopEarly) {
    put(src() / "a.bin", "abc");
    pw::MakerDialog d(yx::PackageVariant::Package, nullptr, hooks_);
    // No folder chosen yet.
    save_answer_ = QString::fromStdString(out().string());
    click(&d, 1005);
    EXPECT_EQ(messages_, QStringList{"오류|소스 폴더를 먼저 선택하십시오"});
    // The save hook stores its filter whenever it runs, so an empty filter proves the command
    // stopped before asking for a file name.
    EXPECT_TRUE(save_filter_.isEmpty());
    // Cancelling the folder browser keeps the folder (still none).
    click(&d, 1004);
    EXPECT_TRUE(d.source_folder().isEmpty());
    // A version that is not an integer.
    folder_answer_ = QString::fromStdString(src().string());
    click(&d, 1004);
    fill(&d, 1001, "x");
    messages_.clear();
    click(&d, 1005);
    // Text that does not parse is reported under the program's name, while numbers out of range,
    // further down, come under the error caption.
    EXPECT_EQ(messages_, QStringList{"Packwright|정수를 입력하십시오."});
    EXPECT_FALSE(fs::exists(out()));
    // Integers the fields cannot hold, a month that does not exist.
    struct Bad {
        int field;
        const char* text;
        const char* message;
    } bad[] = {{1001, "70000", "오류|버전의 두 수는 0부터 65535까지여야 합니다"},
               {1007, "13", "오류|월은 1부터 12까지여야 합니다"}};
    for (const Bad& b : bad) {
        // Each round starts again from valid values and then spoils one field. Otherwise the 70000
        // of the first round would still be there in the second and hide the message about the
        // month.
        fill(&d, 1001, "0");
        fill(&d, 1006, "2024");
        fill(&d, 1007, "1");
        fill(&d, 1008, "1");
        fill(&d, b.field, b.text);
        messages_.clear();
        click(&d, 1005);
        EXPECT_EQ(messages_, QStringList{b.message});
        EXPECT_FALSE(fs::exists(out()));
    }
    // Three zeros pass as a date although month 0 is outside 1 to 12: the click below brings no
    // message.
    for (int field : {1006, 1007, 1008}) fill(&d, field, "0");
    // Cancelling the save dialog discards the package.
    fill(&d, 1001, "0");
    save_answer_.clear();
    messages_.clear();
    click(&d, 1005);
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_TRUE(files_in_root().empty());
    EXPECT_TRUE(listing(&d).isEmpty());
}

TEST_F(PackwrightGui, FailuresAreShownAfterTheListing) {
    put(src() / "a.bin", "abc");
    // The link's target does not exist, so b.bin appears in the folder but cannot be opened. That
    // makes packing fail after a.bin has been handled.
    fs::create_symlink(root_ / "gone", src() / "b.bin");
    pw::MakerDialog d(yx::PackageVariant::Patch, nullptr, hooks_);
    EXPECT_EQ(d.windowTitle(), "YXT maker");
    folder_answer_ = QString::fromStdString(src().string());
    click(&d, 1004);
    save_answer_ = QString::fromStdString(out("p.yxt").string());
    click(&d, 1005);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].startsWith("오류|"));
    EXPECT_TRUE(messages_[0].contains("b.bin"));
    EXPECT_TRUE(messages_[0].endsWith("(-7)"));
    EXPECT_TRUE(save_filter_.isEmpty());  // nothing to save
    EXPECT_FALSE(fs::exists(out("p.yxt")));
    EXPECT_TRUE(listing(&d).contains("vendor : \n"));
    // The listing stops after the first file and has no end record, which shows that it is written
    // as the work proceeds and kept when a later file fails.
    EXPECT_TRUE(listing(&d).endsWith("[01] file\n\tpath : \n\tname : a.bin\n\tdata size : 3 bytes\n"));

    // A package read with the patch maker: labels with empty values.
    put(out("x.fpk"), "YXKG");
    open_answer_ = QString::fromStdString(out("x.fpk").string());
    messages_.clear();
    click(&d, 1009);
    EXPECT_EQ(open_filter_, "YX40 patch file (*.yxt)");
    EXPECT_TRUE(listing(&d).startsWith("app. name : \nversion : 0.0\n"));
    ASSERT_EQ(messages_.size(), 1);
    // The file holds nothing but four bytes, so reading fails, yet the labels are already listed
    // by the time the message appears.
    EXPECT_TRUE(messages_[0].endsWith("(-8)"));
}

// What a file manager sends when a folder is dragged; true when taken.
bool drop_folder(QWidget* target, const fs::path& folder) {
    // The events only point to this object, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Events sent directly bypass the platform's drag handling, so the rule that a drop follows
    // only an accepted enter is kept here by hand.
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

TEST_F(PackwrightGui, TypedNamesGetTheVariantsExtension) {
    put(src() / "a.bin", "abc");
    // An extension already present counts whatever its case, so game.FPK stays as typed. Another
    // suffix is not replaced: game.v2 becomes game.v2.fpk.
    const struct {
        yx::PackageVariant variant;
        const char* typed;
        const char* written;
    } cases[] = {
        {yx::PackageVariant::Package, "game", "game.fpk"},
        {yx::PackageVariant::Package, "game.FPK", "game.FPK"},
        {yx::PackageVariant::Package, "game.v2", "game.v2.fpk"},
        {yx::PackageVariant::Patch, "fix", "fix.yxt"},
    };
    for (const auto& c : cases) {
        pw::MakerDialog d(c.variant, nullptr, hooks_);
        d.set_source_folder(QString::fromStdString(src().string()));
        save_answer_ = QString::fromStdString(out(c.typed).string());
        click(&d, 1005);
        EXPECT_TRUE(fs::exists(out(c.written))) << c.typed;
    }
}

TEST_F(PackwrightGui, TheSourceFolderIsShownAndTakenFromADrop) {
    pw::MakerDialog d(yx::PackageVariant::Package, nullptr, hooks_);
    auto* shown = d.findChild<QLabel*>("sourceFolder");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "(소스 폴더를 선택하지 않았습니다)");
    folder_answer_ = QString::fromStdString(src().string());
    click(&d, 1004);
    EXPECT_EQ(shown->text(), folder_answer_);
    put(root_ / "other" / "x.bin", "x");
    EXPECT_FALSE(drop_folder(&d, root_ / "other" / "x.bin"));  // a file is no source
    // The drop replaces the folder picked with the button earlier, and the label has to follow it
    // just as it does for the button.
    EXPECT_TRUE(drop_folder(&d, root_ / "other"));
    EXPECT_EQ(d.source_folder(), QString::fromStdString((root_ / "other").string()));
    EXPECT_EQ(shown->text(), d.source_folder());
}

TEST_F(PackwrightGui, AFolderDroppedOnTheWindowOpensTheMakerOnIt) {
    pw::PackwrightWindow window(hooks_);
    QString opened_on;
    QObject::connect(window.view(), &pw::PackwrightView::maker_opened, [&](pw::MakerDialog* d) {
        // Read inside the slot, so the folder must already be set when maker_opened is emitted;
        // setting it afterwards would leave opened_on empty.
        opened_on = d->source_folder();
        QTimer::singleShot(0, d, &QDialog::accept);
    });
    EXPECT_TRUE(drop_folder(window.view(), src()));
    EXPECT_EQ(opened_on, QString::fromStdString(src().string()));
}

TEST_F(PackwrightGui, MenuWithExitAndAbout) {
    pw::PackwrightWindow window(hooks_);
    window.show();
    QStringList menus;
    for (QAction* a : window.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"파일(&F)", "도움말(&H)"}));
    auto* about = window.findChild<QAction*>("cmdAbout");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->shortcut(), QKeySequence(Qt::Key_F1));
    QString text;
    // Armed before the trigger because the about box is modal and holds up trigger() until it is
    // closed. The box is closed even when its label is not found, so a wrong name fails the
    // comparison instead of hanging the test.
    QTimer::singleShot(0, &window, [&text] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            if (auto* line = box->findChild<QLabel*>("ctlAboutText")) text = box->windowTitle() + "|" + line->text();
            box->close();
        }
    });
    about->trigger();
    EXPECT_EQ(text, "Packwright 정보|Packwright 버전 1.0");
    window.findChild<QAction*>("cmdExit")->trigger();
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace pwtest
