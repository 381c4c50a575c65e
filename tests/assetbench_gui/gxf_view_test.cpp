/*
 * Runs the GXF view inside a main frame: a title, an executable and an icon are set, export_gxf is
 * called, and the messages, settings and written files are compared. Each file choice uses up one
 * prepared answer; an empty queue means Cancel for the open dialog and No for a question, so
 * answers must be queued before the call that needs them. shown(true) also empties the message
 * record, so each comparison covers only the steps since the last one.
 */
#include <QLabel>
#include <QLineEdit>
#include <filesystem>

#include "gui/gxf_view.h"
#include "gui/main_frame.h"
#include "gui_fixture.h"

namespace {

using namespace ab::gui;

class GxfViewTest : public gx::GuiTest {
protected:
    GxfView* open_view(MainFrame& frame) {
        frame.switch_to(157);
        return dynamic_cast<GxfView*>(frame.active_view());
    }
    void set_title(GxfView* v, const QString& t) { v->findChild<QLineEdit*>("ctl1051")->setText(t); }
};

// Each step removes the cause of the refusal before it, so the next check in the export comes to
// light: title, title length, executable, then icon.
TEST_F(GxfViewTest, ChecksRunInOrder) {
    write_bytes("prog.axf", std::string(100, 'p'));
    make_picture("big.bmp", 40, 32, "BMP3");
    make_picture("deep.pcx", 32, 32, "PCX24");
    MainFrame frame;
    GxfView* v = open_view(frame);
    ASSERT_NE(v, nullptr);

    v->export_gxf();
    EXPECT_EQ(shown(true), QStringList({"오류: GXF 파일에 대한 제목이 누락되었습니다"}));
    // One character over the limit of 64.
    set_title(v, QString(65, 'x'));
    v->export_gxf();
    EXPECT_EQ(shown(true), QStringList({"오류: GXF 파일 제목의 최대 길이는 64입니다"}));
    set_title(v, "  Demo  ");
    v->export_gxf();
    EXPECT_EQ(shown(true), QStringList({"오류: \nAXF 파일을 찾을 수 없습니다"}));

    open_files_.push_back(qfile("prog.axf"));
    v->choose_executable();
    // The label shows the path as the view shortens it: the test's folder
    // may be long or short, wherever the tree was cloned.
    EXPECT_EQ(v->findChild<QLabel*>("ctl1046")->text(), GxfView::shown_path(qfile("prog.axf")));
    std::string axf = file("prog.axf");
    // Only the folder is remembered, the path up to its last slash without the file name.
    EXPECT_EQ(yx::SettingsStore().lookup("GXFUtil", "axfpath"), axf.substr(0, axf.rfind('/')));
    v->export_gxf();  // no icon: No ends the command
    EXPECT_EQ(shown(true), QStringList({"확인: 아이콘 파일을 등록하지 않았습니다.\n계속하시겠습니까?"}));
    // The one request is the choice of the executable. After the No, no save dialog was asked for.
    EXPECT_TRUE(file_requests_.size() == 1);

    open_files_.push_back(qfile("big.bmp"));
    v->choose_icon();
    EXPECT_EQ(shown(true), QStringList({"경고: GXF ICON 의 크기는 32 x 32 이어야 합니다"}));
    // A wrong size only brings a warning when the icon is chosen, and the picture stays loaded; it
    // is the export that refuses it.
    EXPECT_TRUE(v->icon().loaded());
    v->export_gxf();
    EXPECT_EQ(shown(true), QStringList({"오류: 아이콘 파일의 크기는 32 x 32 이어야 합니다"}));

    open_files_.push_back(qfile("deep.pcx"));
    v->choose_icon();
    EXPECT_EQ(shown(true), QStringList({"오류: 8bit PCX 파일이 아닙니다"}));
    EXPECT_FALSE(v->icon().loaded());
    // No question about a missing icon this time: the refused file still counts as chosen, but
    // there is no picture to write.
    v->export_gxf();
    EXPECT_EQ(shown(true), QStringList({"오류: 아이콘 파일을 처리하는데 알 수 없는 오류가 있습니다"}));
}

TEST_F(GxfViewTest, ExportsWithAndWithoutIcon) {
    write_bytes("prog.axf", std::string(100, 'p'));
    make_picture("icon.bmp", 32, 32, "BMP3");
    MainFrame frame;
    GxfView* v = open_view(frame);
    set_title(v, "Demo");
    open_files_.push_back(qfile("prog.axf"));
    v->choose_executable();

    yes_no_.push_back(true);
    // The name has no extension, so .gxf is added; ICON.GXF further down already has one, in upper
    // case, and is kept as it is.
    save_files_.push_back(qfile("out/plain"));
    std::filesystem::create_directories(file("out"));
    v->export_gxf();
    EXPECT_EQ(shown(true), QStringList({"확인: 아이콘 파일을 등록하지 않았습니다.\n계속하시겠습니까?",
                                    "확인: 모두 끝났습니다"}));
    // 556 bytes come before the 100 of the executable. With an icon it is 1580, which is 1024
    // more, or 32 x 32 at one byte a pixel.
    EXPECT_EQ(std::filesystem::file_size(file("out/plain.gxf")), 556u + 100u);
    EXPECT_EQ(yx::SettingsStore().lookup("GXFUtil", "savepath"), file("out"));

    open_files_.push_back(qfile("icon.bmp"));
    v->choose_icon();
    EXPECT_TRUE(shown(true).isEmpty());
    save_files_.push_back(qfile("out/ICON.GXF"));
    v->export_gxf();
    EXPECT_EQ(shown(true), QStringList({"확인: 모두 끝났습니다"}));
    EXPECT_EQ(std::filesystem::file_size(file("out/ICON.GXF")), 1580u + 100u);

    // Nine characters, one over the limit, which does not count the extension. The refusal leaves
    // no file behind.
    save_files_.push_back(qfile("out/ninechars"));
    v->export_gxf();
    EXPECT_EQ(shown(true), QStringList({"오류: ninechars\n파일 이름은 최대 8자 입니다"}));
    EXPECT_FALSE(std::filesystem::exists(file("out/ninechars.gxf")));

    v->new_job();
    EXPECT_TRUE(v->executable_path().isEmpty());
    EXPECT_TRUE(v->icon_path().isEmpty());
    EXPECT_FALSE(v->icon().loaded());
    EXPECT_TRUE(v->findChild<QLineEdit*>("ctl1051")->text().isEmpty());
}

TEST_F(GxfViewTest, CancelKeepsAChoiceAndAnUnreadableOneClearsIt) {
    write_bytes("prog.axf", "p");
    make_picture("icon.bmp", 32, 32, "BMP3");
    MainFrame frame;
    GxfView* v = open_view(frame);
    open_files_.push_back(qfile("prog.axf"));
    v->choose_executable();
    v->choose_executable();  // Cancel
    EXPECT_EQ(v->executable_path(), qfile("prog.axf"));
    open_files_.push_back(qfile("gone.axf"));
    // Unlike Cancel, choosing a file that cannot be found drops the earlier choice, both the path
    // and its label.
    v->choose_executable();
    EXPECT_EQ(shown(true), QStringList({"오류: 파일을 찾을 수 없습니다"}));
    EXPECT_TRUE(v->executable_path().isEmpty());
    EXPECT_TRUE(v->findChild<QLabel*>("ctl1046")->text().isEmpty());

    open_files_.push_back(qfile("icon.bmp"));
    v->choose_icon();
    EXPECT_TRUE(v->icon().loaded());
    open_files_.push_back(qfile(""));  // a folder: no file to read
    v->choose_icon();
    EXPECT_EQ(shown(true), QStringList({"오류: 파일을 찾을 수 없습니다"}));
    EXPECT_FALSE(v->icon().loaded());
}

TEST_F(GxfViewTest, LongPathsAreShownByTheirTail) {
    // The path has 87 bytes: 1 + 80 + 6. The last 56 are kept behind three dots, 59 in all,
    // counted in UTF-8 bytes and not in characters.
    QString longp = "/" + QString(80, 'a') + "/p.axf";
    QString shown = GxfView::shown_path(longp);
    EXPECT_TRUE(shown.startsWith("..."));
    EXPECT_EQ(shown.toUtf8().size(), 3 + 56);
    EXPECT_EQ(GxfView::shown_path("/short/p.axf"), "/short/p.axf");
}

}  // namespace
