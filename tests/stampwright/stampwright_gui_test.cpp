// The Stampwright dialog, driven offscreen, with its settings in a
// temporary configuration folder.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "fxe_fixture.h"
#include "gui/stampwright_dialog.h"
#include "qt_offscreen.h"

namespace swtest {
namespace {

// Drives the export dialog through its own buttons, fields and shortcut keys, and checks the
// files, messages and remembered folders that result. Hooks stand in for the file choosers,
// message boxes and questions: a test queues its replies first, clicks, and then compares what the
// hooks logged. Each test gets a fresh dialog over its own temporary folder, which also holds the
// settings. Controls are found by number, so the tests depend on the object names "ctl" plus
// number.
QApplication& app() { return yxtest::offscreen_app(); }

class StampwrightGui : public TempFolder {
protected:
    // The order matters: the folder must exist before the settings are pointed at it, and both
    // that and the hooks must be ready before the dialog is constructed.
    void SetUp() override {
        TempFolder::SetUp();
        app();
        fs::create_directories(root_ / "config");
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        // Logs the starting folder and filter, then hands out the oldest queued answer. An empty
        // queue gives an empty string, which stands for a cancelled chooser.
        hooks_.choose_file = [this](QWidget*, const QString& folder, const QString& filter) {
            asked_ << folder + "|" + filter;
            return answers_.isEmpty() ? QString() : answers_.takeFirst();
        };
        // Both choosers share one queue and one log, so answers are used up in click order: image,
        // icon, then target.
        hooks_.choose_target = hooks_.choose_file;
        hooks_.message = [this](QWidget*, const QString& caption, const QString& text) {
            messages_ << caption + "|" + text;
        };
        // With nothing queued the answer is no, so a test that expects a replacement must queue
        // true.
        hooks_.ask = [this](QWidget*, const QString& caption, const QString& text) {
            questions_ << caption + "|" + text;
            return !yes_no_.isEmpty() && yes_no_.takeFirst();
        };
        dialog_ = std::make_unique<sw::StampwrightDialog>(nullptr, hooks_);
    }
    // The dialog goes first, while the lists its hooks write to and the folder still exist. Left
    // to the destructor, the lists, declared after the dialog, would be destroyed before it.
    void TearDown() override {
        dialog_.reset();
        unsetenv("XDG_CONFIG_HOME");
        TempFolder::TearDown();
    }

    template <class W>
    W* control(int number) {
        // The number must belong to a widget of type W; otherwise the lookup is reported as a
        // failure and null is returned.
        W* w = dialog_->findChild<W*>(QStringLiteral("ctl%1").arg(number));
        EXPECT_NE(w, nullptr) << number;
        return w;
    }
    void click(int number) { QTest::mouseClick(control<QPushButton>(number), Qt::LeftButton); }
    QString text(int number) { return control<QLineEdit>(number)->text(); }
    static QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

    // Chooses image and icon through the "..." buttons.
    void choose(const fs::path& image, const fs::path& icon) {
        // The answer is queued before the click because the hook takes it while the click is being
        // handled.
        answers_ << q(image);
        click(1001);
        answers_ << q(icon);
        click(1003);
    }

    sw::StampwrightHooks hooks_;
    std::unique_ptr<sw::StampwrightDialog> dialog_;
    QStringList answers_, asked_, messages_, questions_;
    QList<bool> yes_no_;
};

TEST_F(StampwrightGui, ExportRemembersTheFolders) {
    EXPECT_EQ(dialog_->windowTitle(), "Stampwright - YX40");
    EXPECT_FALSE(control<QLineEdit>(1000)->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(1002)->isEnabled());
    // The helper that writes files does not create folders, so these must exist beforehand.
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "out");
    const fs::path image = file("bin/prog.bin", make_image(64, 16));
    choose(image, icon32());
    EXPECT_EQ(text(1000), q(image));
    EXPECT_EQ(text(1002), q(root_ / "icon.bmp"));
    EXPECT_TRUE(dialog_->icon().loaded());
    // The preview shows the top row at the top, through the BMP's palette.
    ASSERT_FALSE(dialog_->preview()->picture().isNull());
    // The icon's top left pixel has index 0 + 0 + 100 = 100. A picture shown upside down would
    // give row 31 here, with index 8 * (31 % 4) = 24.
    EXPECT_EQ(dialog_->preview()->picture().pixelIndex(0, 0), 100);

    control<QLineEdit>(1004)->setText("  Game  ");
    answers_ << q(root_ / "out" / "game.fxe");
    click(1008);
    EXPECT_EQ(messages_, QStringList{"확인|" + q(root_ / "out" / "game.fxe") + "\nFXE 파일을 만들었습니다"});
    EXPECT_TRUE(questions_.isEmpty());  // a new file: nothing to ask
    // The image is 64 + 16 = 80 bytes, and the file holds 1124 bytes besides it: 1204 in all.
    EXPECT_EQ(bytes(root_ / "out" / "game.fxe").size(), 1124u + 80);

    // Each choice started in the folder remembered so far: the first ones
    // in the working directory, which the store then keeps.
    const QString cwd = QString::fromStdString(fs::current_path().string());
    const QString image_filter = "AXF 파일 (*.axf);;BIN 파일 (*.bin);;모든 파일 (*)";
    // The icon chooser still starts in the working directory although the image came from "bin":
    // each of the three kinds of file has its own remembered folder.
    EXPECT_EQ(asked_, (QStringList{cwd + "|" + image_filter, cwd + "|BMP 파일 (*.bmp)",
                                   cwd + "|FXE 파일 (*.fxe)"}));
    // The dialog is still open, so the folders must be stored as choices are made, not when it
    // closes.
    yx::SettingsStore store(yx::kStampwrightSettingsFile);
    EXPECT_EQ(store.lookup("path", "axfpath"), (root_ / "bin").string());
    EXPECT_EQ(store.lookup("path", "icopath"), root_.string());
    EXPECT_EQ(store.lookup("path", "fxepath"), (root_ / "out").string());

    answers_ << q(image);
    click(1001);
    EXPECT_EQ(asked_.last(), q(root_ / "bin") + "|" + image_filter);
}

TEST_F(StampwrightGui, AnExistingTargetIsReplacedOnlyWhenTheUserSaysSo) {
    const fs::path image = file("prog.bin", make_image(64, 16));
    choose(image, icon32());
    control<QLineEdit>(1004)->setText("Game");
    // Three bytes, so that the size alone tells a kept file (3) from a replaced one (1204).
    const fs::path target = file("game.fxe", Bytes{1, 2, 3});
    const QString question = "확인|같은 이름의 파일이 존재합니다.\n" + q(target) + "\n바꾸시겠습니까?";
    answers_ << q(target);
    yes_no_ << false;
    click(1008);
    EXPECT_EQ(questions_, QStringList{question});
    EXPECT_EQ(bytes(target).size(), 3u);  // kept
    EXPECT_TRUE(messages_.isEmpty());
    // Nothing is filled in again: a declined replacement must leave the dialog's entries ready for
    // another export.
    answers_ << q(target);
    yes_no_ << true;
    click(1008);
    EXPECT_EQ(bytes(target).size(), 1124u + 80);
    EXPECT_EQ(messages_, QStringList{"확인|" + q(target) + "\nFXE 파일을 만들었습니다"});
}

TEST_F(StampwrightGui, RefusedIconIsDropped) {
    choose(file("prog.bin", make_image(64, 16)), icon32());
    ASSERT_TRUE(dialog_->icon().loaded());
    // One pixel too wide but otherwise a well-formed BMP, so only the size can be the reason for
    // refusal.
    answers_ << q(file("wide.bmp", make_bmp(33, 32, 8, [](int, int) { return 0; })));
    click(1003);
    EXPECT_EQ(messages_, QStringList{"오류|아이콘 파일의 크기는 32 x 32 이어야 합니다"});
    EXPECT_FALSE(dialog_->icon().loaded());
    EXPECT_TRUE(dialog_->preview()->picture().isNull());
    // The earlier, good icon is lost too; the dialog does not fall back to it.
    EXPECT_EQ(text(1002), "");
}

TEST_F(StampwrightGui, ExportChecksMoveTheFocus) {
    const fs::path image = file("prog.bin", make_image(64, 16));
    const struct {
        const char* what;
        std::function<void()> prepare;
        QString message;
        // The button beside the image field takes the focus, as the field itself is disabled.
        int focus;
    } cases[] = {
        {"nothing chosen", [] {}, "오류|AXF 파일을 찾을 수 없습니다", 1001},
        {"no title", [&] { choose(image, icon32()); }, "오류|31자 이내의 타이틀을 입력해야 합니다",
         1004},
        {"long author",
         [&] {
             choose(image, icon32());
             control<QLineEdit>(1004)->setText("t");
             // One character over the limit of 31.
             control<QLineEdit>(1005)->setText(QString(32, 'a'));
         },
         "오류|31자 이내의 저작자 정보를 입력해야 합니다", 1005},
        {"empty data region",
         [&] {
             // With Ld = 0 the image is just the 64 bytes of its first region.
             choose(file("empty.bin", make_image(64, 0)), icon32());
             control<QLineEdit>(1004)->setText("t");
         },
         "오류|AXF 파일의 데이터 영역 길이가 0입니다", 1001},
    };
    for (const auto& c : cases) {
        // Empties the dialog so that no case passes or fails on entries left by the one before.
        dialog_->new_fxe();
        c.prepare();
        messages_.clear();
        // Choosing image and icon has logged two requests; without this the check for no target
        // request would fail.
        asked_.clear();
        click(1008);
        EXPECT_EQ(messages_, QStringList{c.message}) << c.what;
        // The dialog is never shown here; focusWidget still names the child that last asked for
        // the focus.
        EXPECT_EQ(dialog_->focusWidget(), control<QWidget>(c.focus)) << c.what;
        EXPECT_TRUE(asked_.isEmpty()) << c.what;  // no target was asked for
    }
}

TEST_F(StampwrightGui, CancelledTargetWritesNothing) {
    choose(file("prog.bin", make_image(64, 16)), icon32());
    control<QLineEdit>(1004)->setText("t");
    click(1008);  // no answer: cancelled
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_EQ(asked_.size(), 3);
    // The three entries are the "config" folder, prog.bin and icon.bmp; a fourth would be a stray
    // output file.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 3);
}

TEST_F(StampwrightGui, NewEmptiesEverything) {
    choose(file("prog.bin", make_image(64, 16)), icon32());
    for (int n : {1004, 1005, 1006}) control<QLineEdit>(n)->setText("x");
    click(1007);
    for (int n : {1000, 1002, 1004, 1005, 1006}) EXPECT_EQ(text(n), "") << n;
    EXPECT_FALSE(dialog_->icon().loaded());
    EXPECT_TRUE(dialog_->preview()->picture().isNull());
}

TEST_F(StampwrightGui, ElfImageIsWarnedAbout) {
    // Just the ELF magic and a few more bytes. The warning does not refuse the file: its path
    // stays in the field.
    answers_ << q(file("prog.axf", {0x7F, 'E', 'L', 'F', 1, 1, 1, 0}));
    click(1001);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].startsWith("확인|ELF"));
    EXPECT_EQ(text(1000), q(root_ / "prog.axf"));
}

TEST_F(StampwrightGui, AboutBox) {
    auto* about = dialog_->findChild<QAction*>("cmd16");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), "Stampwright 정보(&A)...");
    QString seen;
    // The box blocks inside trigger() until closed, so the timer is set beforehand and fires in
    // the box's own event loop. If no box is up, the text stays empty and the last check fails.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        if (auto* label = box->findChild<QLabel*>("ctlAboutText")) seen = label->text();
        box->close();
    });
    about->trigger();
    EXPECT_EQ(seen, "Stampwright 버전 1.0");
}

TEST_F(StampwrightGui, ShortcutKeysOpenExportAndShowTheAboutBox) {
    dialog_->show();
    QApplication::setActiveWindow(dialog_.get());
    // Shortcuts are delivered only to an active window, so the keys must wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    // No answer is queued, so the choice is cancelled and no image is set; the exports below rely
    // on that to stop at their first check.
    QTest::keyClick(dialog_.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(asked_.size(), 1);  // the program image is asked for
    EXPECT_TRUE(asked_[0].endsWith("|AXF 파일 (*.axf);;BIN 파일 (*.bin);;모든 파일 (*)"));
    for (Qt::Key key : {Qt::Key_E, Qt::Key_S}) {
        messages_.clear();
        QTest::keyClick(dialog_.get(), key, Qt::ControlModifier);
        EXPECT_EQ(messages_, QStringList{"오류|AXF 파일을 찾을 수 없습니다"});  // the export's first check
    }
    // Also with the cursor in a text field, which takes Ctrl+E for itself
    // unless the window keeps it.
    QList<QLineEdit*> fields = dialog_->findChildren<QLineEdit*>();
    ASSERT_FALSE(fields.isEmpty());
    for (QLineEdit* field : fields) {
        // The disabled path fields cannot take the focus.
        if (!field->isEnabled()) continue;
        field->setFocus();
        messages_.clear();
        QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(messages_, QStringList{"오류|AXF 파일을 찾을 수 없습니다"}) << field->objectName().toStdString();
    }
    QString seen;
    // Set before the key press for the same reason as in the test above: F1 does not return until
    // the box is closed.
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            seen = box->windowTitle();
            box->close();
        }
    });
    QTest::keyClick(dialog_.get(), Qt::Key_F1);
    EXPECT_EQ(seen, "Stampwright 정보");
}

}  // namespace
}  // namespace swtest
