// How the card utility waits: card-mode requests run off the window's
// thread (the window keeps answering, the cursor is busy, Cancel ends the
// wait and says so), and virtual-card mode never touches the line.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "gui/card_util_view.h"
#include "gui/main_frame.h"
#include "gui_fixture.h"
#include "serial/card_protocol.h"
#include "serial_fixture.h"
#include "settings/settings_store.h"

namespace {

using namespace ab::gui;

constexpr const char* kNoReply = "YX40로부터 응답이 없습니다";

class CardViewWaits : public gx::GuiTest {
protected:
    void SetUp() override {
        gx::GuiTest::SetUp();
        // Every wait at least 20 s: a wait that Cancel does not end shows.
        yx::serial::set_time_scale(4.0);
    }
    void TearDown() override {
        frame_.reset();
        peer_.reset();
        yx::serial::set_time_scale(1.0);
        gx::GuiTest::TearDown();
    }
    static CardUtilView* open(MainFrame& frame) {
        frame.switch_to(153);
        return qobject_cast<CardUtilView*>(frame.active_view());
    }
    // A shown frame whose card utility is linked to a console that takes
    // every byte and never answers.
    CardUtilView* open_on_silent_console() {
        peer_ = std::make_unique<cardtest::ScriptedPeer>([](cardtest::ScriptedPeer& p) {
            while (!p.stopping()) p.read(1, 50);
        });
        yx::SettingsStore().write("etc", "device", peer_->device());
        frame_ = std::make_unique<MainFrame>();
        frame_->show();
        return open(*frame_);
    }
    QStringList texts() const {
        QStringList t;
        for (const auto& m : messages_) t << m.text;
        return t;
    }

    std::unique_ptr<cardtest::ScriptedPeer> peer_;
    std::unique_ptr<MainFrame> frame_;
};

TEST_F(CardViewWaits, RequestsWaitOffTheWindowThreadAndCancelSaysSo) {
    CardUtilView* v = open_on_silent_console();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->link_open());
    MainFrame& frame = *frame_;
    const struct {
        int command;
        const char* path;
        bool asks;
    } cases[] = {{32793, "", false}, {32798, "yx:\\game", false}, {32799, "yx:\\game", true}, {32792, "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        messages_.clear();
        if (c.asks) yes_no_ = {true};
        v->findChild<QLineEdit*>("ctl1039")->setText(c.path);
        int ticks = 0;
        QTimer alive;
        QObject::connect(&alive, &QTimer::timeout, [&ticks] { ++ticks; });
        alive.start(10);
        bool seen_waiting = false;
        QTimer::singleShot(200, v, [&] {
            seen_waiting = v->busy();
            EXPECT_GT(ticks, 0);  // the window's events go on during the wait
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
            EXPECT_FALSE(frame.menuBar()->isEnabled());
            EXPECT_TRUE(v->cancel_button()->isEnabled());
            QTest::mouseClick(v->cancel_button(), Qt::LeftButton);
        });
        v->action(c.command)->trigger();
        EXPECT_TRUE(seen_waiting);
        // ... and says how long the console may take to listen again.
        EXPECT_EQ(texts().value(texts().size() - 1), "요청을 취소했습니다\nYX40는 44초 후에 다시 요청을 받습니다");
        EXPECT_FALSE(texts().contains(kNoReply));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(frame.menuBar()->isEnabled());
        EXPECT_FALSE(v->cancel_button()->isEnabled());
        EXPECT_FALSE(v->busy());
    }
}

// A switch waits; a close cancels the wait and, once it has ended, closes
// the window without being asked again.
TEST_F(CardViewWaits, WhileWaitingTheFrameNeitherSwitchesNorClosesAtOnce) {
    CardUtilView* v = open_on_silent_console();
    ASSERT_NE(v, nullptr);
    MainFrame& frame = *frame_;
    frame.show();
    QTimer::singleShot(200, v, [&] {
        frame.switch_to(152);
        EXPECT_EQ(frame.active_view(), v);
        EXPECT_EQ(frame.current_utility(), 153);
        EXPECT_FALSE(frame.close());  // cancels the wait first
        EXPECT_TRUE(frame.isVisible());
    });
    v->show_tree();
    EXPECT_TRUE(texts().value(texts().size() - 1).startsWith("요청을 취소했습니다\n"));
    EXPECT_EQ(frame.active_view(), v);
    for (int waited = 0; frame.isVisible() && waited < 2000; waited += 20) QTest::qWait(20);
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(CardViewWaits, VirtualCardModeNeverOpensTheLine) {
    yx::SettingsStore().write("etc", "device", "/nonexistent/tty");
    medium_ = MediumMode::VirtualCard;
    MainFrame frame;
    CardUtilView* v = open(frame);  // asks for an image; none is chosen
    ASSERT_NE(v, nullptr);
    v->new_job();
    EXPECT_FALSE(v->link_open());
    for (const auto& m : messages_) {
        EXPECT_NE(m.caption, "치명적 오류") << m.text.toStdString();
        EXPECT_FALSE(m.text.contains("port를 열 수 없습니다")) << m.text.toStdString();
    }
}

}  // namespace
