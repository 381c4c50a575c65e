/*
 * Exercises the workbench's small dialogs by finding their controls by object name, such as "ctl1"
 * for OK and "ctl2" for cancel, then clicking or setting them. The serial dialog is followed
 * through its settings store: one dialog writes, the next is built from the same store. The others
 * are checked for their shown texts, their answers, and their effect on the owner window or on the
 * helper start count that the fixture keeps.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest/QTest>

#include "gui/medium_dialog.h"
#include "gui/progress_dialog.h"
#include "gui/same_name_dialog.h"
#include "gui/sample_rate_dialog.h"
#include "gui/serial_dialog.h"
#include "gui_fixture.h"

namespace {

using namespace ab::gui;

class DialogTest : public gx::GuiTest {};

TEST_F(DialogTest, SerialSettingsDefaultsAndRepairs) {
    struct Case {
        const char* baud;  // nullptr: no setting yet
        const char* port;
        QString shown_speed;
        QString shown_port;
    };
    const Case cases[] = {
        {nullptr, nullptr, "2400", "COM1"},  // the stored working directory is no speed
        {"57600", "2", "57600", "COM2"},
        {"12345", "3", "2400", "COM1"},
        {"115200", "x", "115200", "COM1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown_speed.toStdString());
        // A file of its own for each case: reading a missing value may store a default, which
        // would leak into the next case.
        yx::SettingsStore s = yx::SettingsStore::at_path(file(std::to_string(n++) + ".ini"));
        if (c.baud) s.write("etc", "baudrate", c.baud);
        if (c.port) s.write("etc", "port", c.port);
        SerialDialog d(nullptr, s);
        EXPECT_EQ(d.windowTitle(), "시리얼 통신 환경 설정");
        EXPECT_EQ(d.findChild<QComboBox*>("ctl1045")->currentText(), c.shown_speed);
        EXPECT_EQ(d.findChild<QComboBox*>("ctl1046")->currentText(), c.shown_port);
    }
}

TEST_F(DialogTest, SerialSettingsOkStoresAndCancelDoesNot) {
    yx::SettingsStore s;
    {
        SerialDialog d(nullptr, s);
        QTest::mouseClick(d.findChild<QPushButton*>("ctl1"), Qt::LeftButton);
    }
    // OK stores what was shown, even untouched: the speed as text, the port counted from 1, so
    // COM1 becomes "1".
    EXPECT_EQ(s.lookup("etc", "baudrate"), "2400");
    EXPECT_EQ(s.lookup("etc", "port"), "1");
    {
        SerialDialog d(nullptr, s);
        // The last of the eight speeds, 115200, and the second port; cancel must drop both.
        d.speeds()->setCurrentIndex(7);
        d.ports()->setCurrentIndex(1);
        QTest::mouseClick(d.findChild<QPushButton*>("ctl2"), Qt::LeftButton);
    }
    EXPECT_EQ(s.lookup("etc", "baudrate"), "2400");
    {
        SerialDialog d(nullptr, s);
        EXPECT_EQ(d.speeds()->count(), 8);
        d.speeds()->setCurrentIndex(7);
        d.ports()->setCurrentIndex(1);
        d.press_ok();
    }
    EXPECT_EQ(s.lookup("etc", "baudrate"), "115200");
    EXPECT_EQ(s.lookup("etc", "port"), "2");
}

TEST_F(DialogTest, SerialSettingsOfferTheDevicesAndTakeAnyPath) {
    yx::SettingsStore s = yx::SettingsStore::at_path(file("devices.ini"));
    const std::vector<std::string> devices{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/serial/by-id/usb-x"};
    {
        SerialDialog d(nullptr, s, devices);
        QStringList items;
        for (int i = 0; i < d.ports()->count(); ++i) items << d.ports()->itemText(i);
        EXPECT_EQ(items, QStringList({"COM1", "COM2", "/dev/ttyS0", "/dev/ttyUSB0", "/dev/serial/by-id/usb-x"}));
        // Devices follow COM1 and COM2, so index 3 is the second device.
        d.ports()->setCurrentIndex(3);
        d.press_ok();
    }
    EXPECT_EQ(s.lookup("etc", "device"), "/dev/ttyUSB0");
    // A chosen device goes to its own key; the port number stays at 1.
    EXPECT_EQ(s.lookup("etc", "port"), "1");
    {
        SerialDialog d(nullptr, s, devices);
        EXPECT_EQ(d.ports()->currentText(), "/dev/ttyUSB0");  // the stored path is shown
        d.ports()->setCurrentText("/tmp/yx40");               // any path may be typed
        d.press_ok();
    }
    EXPECT_EQ(s.lookup("etc", "device"), "/tmp/yx40");
    {
        SerialDialog d(nullptr, s, {});
        d.ports()->setCurrentIndex(1);
        d.press_ok();
    }
    EXPECT_EQ(s.lookup("etc", "port"), "2");
    // lookup() must find the key with an empty text; an absent key would not compare equal to it.
    EXPECT_EQ(s.lookup("etc", "device"), "");  // COM2 is port 2's default device again
}

TEST_F(DialogTest, SerialSettingsCancelledOnAFreshInstallStoreNothing) {
    yx::SettingsStore s = yx::SettingsStore::at_path(file("fresh.ini"));
    {
        // Building the dialog must not store defaults either, although a plain read() would write
        // the working directory for a missing value.
        SerialDialog d(nullptr, s, {});
        QTest::mouseClick(d.findChild<QPushButton*>("ctl2"), Qt::LeftButton);
    }
    EXPECT_FALSE(s.lookup("etc", "baudrate").has_value());
    EXPECT_FALSE(s.lookup("etc", "port").has_value());
}

TEST_F(DialogTest, SampleRateFinderFollowsClockAndEntry) {
    SampleRateDialog d(nullptr);
    QLabel* result = d.findChild<QLabel*>("ctl1077");
    QLineEdit* clock = d.findChild<QLineEdit*>("ctl1075");
    QComboBox* entry = d.findChild<QComboBox*>("ctl1076");
    EXPECT_EQ(d.windowTitle(), "Sample Rate Set Util");
    EXPECT_EQ(clock->text(), "40");
    EXPECT_EQ(entry->currentText(), "PCM_M11");
    EXPECT_EQ(result->text(), "11160");
    // 40,000,000 / 256 / 7 gives 22321, the fraction dropped; the entry selected next shows half
    // of it, 11160.
    entry->setCurrentIndex(2);
    EXPECT_EQ(result->text(), "22321");
    entry->setCurrentIndex(1);
    EXPECT_EQ(result->text(), "11160");
    clock->clear();
    // Typed as keys so that the edit's own input handling takes part; 66,000,000 / 256 / 12 gives
    // 21484 for entry 2.
    QTest::keyClicks(clock, "66");
    entry->setCurrentIndex(2);
    EXPECT_EQ(result->text(), "21484");
    clock->setText("-5");  // not a clock: the shown rate stays
    EXPECT_EQ(result->text(), "21484");
    clock->setText("");
    EXPECT_EQ(result->text(), "21484");
}

TEST_F(DialogTest, SameNameDialogShowsOnlyTheAskedButtons) {
    struct Case {
        int bits;
        bool append, overwrite, cancel;
    };
    const Case cases[] = {{kSameNameOverwrite | kSameNameCancel, false, true, true},
                          {kSameNameAppend | kSameNameOverwrite | kSameNameCancel, true, true, true},
                          {kSameNameAppend, true, false, false}};
    for (const Case& c : cases) {
        SameNameDialog d(nullptr, "/x/a.yxg", c.bits);
        EXPECT_EQ(d.windowTitle(), "확인");
        EXPECT_EQ(d.findChild<QLabel*>("ctl1019")->text(), "같은 이름의 파일이 존재합니다.");
        EXPECT_EQ(d.findChild<QLabel*>("ctl1020")->text(), "/x/a.yxg");
        // isHidden() tells whether a button was hidden on purpose; isVisible() would be false for
        // all of them, since this dialog is never shown.
        EXPECT_EQ(!d.findChild<QPushButton*>("ctl1025")->isHidden(), c.append) << c.bits;
        EXPECT_EQ(d.findChild<QPushButton*>("ctl1025")->isEnabled(), c.append) << c.bits;
        EXPECT_EQ(!d.findChild<QPushButton*>("ctl3")->isHidden(), c.overwrite) << c.bits;
        EXPECT_EQ(!d.findChild<QPushButton*>("ctl2")->isHidden(), c.cancel) << c.bits;
    }
    const std::pair<const char*, int> answers[] = {{"ctl1025", 1}, {"ctl3", 2}, {"ctl2", 3}};
    for (auto [button, answer] : answers) {
        // 7 asks for all three buttons, so each answer can be clicked.
        SameNameDialog d(nullptr, "p", 7);
        d.show();
        QTest::mouseClick(d.findChild<QPushButton*>(button), Qt::LeftButton);
        EXPECT_EQ(d.answer(), answer);
        // The answer is also the dialog's result code, so a caller may use what exec() returns.
        EXPECT_EQ(d.result(), answer);
    }
    SameNameDialog closed(nullptr, "p", 7);
    closed.show();
    // Closing the window counts as cancel, answer 3, rather than the 0 that QDialog's own reject()
    // stands for.
    closed.reject();  // the window's close box
    EXPECT_EQ(closed.answer(), 3);
}

TEST_F(DialogTest, ProgressTextAndOwnerWindow) {
    QMainWindow owner;
    owner.show();
    {
        // The dialog disables its owner while it exists and enables it again on destruction, hence
        // the block around it.
        ProgressDialog p(&owner);
        EXPECT_EQ(p.windowTitle(), "YX40 Utility - Processing...");
        EXPECT_EQ(p.findChild<QLabel*>("ctl1004")->text(), " 0 %");
        EXPECT_FALSE(owner.isEnabled());
        p.set_range(0, 200);
        // Percentages are cut, not rounded: 199 of 200 is 99.5 and shows 99%, so 100% appears at
        // the end of the range and not before.
        const std::pair<int, QString> steps[] = {{0, "0%"}, {50, "25%"}, {199, "99%"}, {200, "100%"}};
        for (auto [pos, text] : steps) {
            p.set_pos(pos);
            EXPECT_EQ(p.percent_text(), text) << pos;
        }
        p.set_range(10, 10);  // an empty range does not divide by zero
        p.set_pos(10);
        EXPECT_EQ(p.percent_text(), "100%");
        QTest::mouseClick(p.findChild<QPushButton*>("ctl2"), Qt::LeftButton);
        EXPECT_TRUE(p.cancelled());
    }
    EXPECT_TRUE(owner.isEnabled());
    // An owner that was already disabled stays so.
    owner.setEnabled(false);
    { ProgressDialog p(&owner); }
    EXPECT_FALSE(owner.isEnabled());
}

TEST_F(DialogTest, MediumDialogChoosesAndStartsTheHelper) {
    {
        MediumDialog d(nullptr);
        EXPECT_EQ(d.windowTitle(), "Assetbench Ver2.0.0 - [저장 매체 선택 화면]");
        EXPECT_EQ(d.list()->currentText(), "Smart Media 카드");
        d.list()->setCurrentIndex(1);
        d.press_ok();
        EXPECT_EQ(d.medium(), MediumMode::VirtualCard);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(helper_starts_, 1);
    }
    {
        MediumDialog d(nullptr);
        d.show();
        // No entry is selected, so OK has to complain and keep the dialog open.
        d.list()->setCurrentIndex(-1);
        d.press_ok();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text, "매체 형식을 지정해야 합니다");
        EXPECT_EQ(messages_[0].caption, "오류");
        EXPECT_TRUE(d.isVisible());  // stays open
        // Still the one start from the first dialog: a refused OK starts no helper.
        EXPECT_EQ(helper_starts_, 1);
        QTest::mouseClick(d.findChild<QPushButton*>("ctl2"), Qt::LeftButton);
        // Cancelling leaves the medium at Card, although nothing was selected.
        EXPECT_EQ(d.medium(), MediumMode::Card);
    }
}

}  // namespace
