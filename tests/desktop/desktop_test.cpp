// The pieces every desktop program starts with: the font, Qt's Korean
// texts, dialog widths and the file dialogs' filters.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "desktop/caption_fit.h"
#include "desktop/desktop_app.h"
#include "desktop/name_filters.h"
#include "qt_offscreen.h"

namespace {

using namespace yx::desktop;

QApplication& app() {
    static QApplication& a = [] () -> QApplication& {
        QApplication& made = yxtest::offscreen_app();
        prepare_application(made);
        return made;
    }();
    return a;
}

// The text drawn black on white, so two fonts can be compared by eye.
QImage drawn(const QString& text, const QFont& font) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 64, 48), Qt::AlignCenter, text);
    return image;
}

QFont only(const QString& family, const QFont& like) {
    QFont f = like;
    f.setFamilies({family});
    return f;
}

TEST(DesktopFont, BackslashFromALatinFontHangulFromNanum) {
    app();
    if (!QFontDatabase::hasFamily("NanumGothic")) GTEST_SKIP() << "fonts-nanum is not installed";
    const QFont ui = QApplication::font();
    ASSERT_GE(ui.families().size(), 2) << ui.families().join(",").toStdString();
    EXPECT_EQ(ui.families().last(), "NanumGothic");
    const QFont latin = only(ui.families().first(), ui);
    const QFont nanum = only("NanumGothic", ui);
    // Nanum draws U+005C as a won sign; the UI font must not.
    ASSERT_NE(drawn("\\", nanum), drawn("\\", latin));
    EXPECT_EQ(drawn("yx:\\game", ui), drawn("yx:\\game", latin));
    EXPECT_EQ(drawn("한글", ui), drawn("한글", nanum));
}

TEST(DesktopTranslations, QtDialogsSpeakKorean) {
    app();
    // Loaded once by prepare_application; the strings are Qt's own.
    const struct {
        const char* context;
        const char* text;
    } cases[] = {{"QFileDialog", "Look in:"}, {"QFileDialog", "File &name:"}, {"QPlatformTheme", "Cancel"}};
    for (const auto& c : cases)
        EXPECT_NE(QCoreApplication::translate(c.context, c.text), QString::fromUtf8(c.text)) << c.text;
}

TEST(DesktopFilters, EachPatternShowsOnce) {
    const struct {
        const char* filter;
        QStringList shown;
    } cases[] = {
        {"팔레트파일(*.act)|*.act||", {"팔레트파일(*.act)"}},
        {"PCX 파일 (*.pcx)|*.pcx|BMP 파일 (*.bmp)|*.bmp||", {"PCX 파일 (*.pcx)", "BMP 파일 (*.bmp)"}},
        {"Virtual SMC|*.smc||", {"Virtual SMC (*.smc)"}},
        {"그림|*.bmp;*.pcx||", {"그림 (*.bmp *.pcx)"}},
        {"A (*.a)|*.b||", {"A (*.a) (*.b)"}},  // a description naming another pattern keeps it
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(qt_name_filters(c.filter), c.shown) << c.filter;
}

TEST(DesktopCaptions, DialogsAreAsWideAsTheirCaptions) {
    app();
    QDialog small;
    small.setWindowTitle("시리얼 통신 환경 설정");
    auto* layout = new QVBoxLayout(&small);
    layout->addWidget(new QComboBox(&small));
    small.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&small));
    EXPECT_GE(small.width(), caption_width(small.windowTitle()));
    EXPECT_GE(small.minimumWidth(), caption_width(small.windowTitle()));

    QMessageBox box;
    box.setWindowTitle("확인");
    box.setText("끝");
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_GE(box.width(), caption_width("확인"));
    box.hide();
    box.show();  // shown again: widened once, not twice
    EXPECT_LT(box.width(), 2 * caption_width("확인") + 100);
}

}  // namespace
