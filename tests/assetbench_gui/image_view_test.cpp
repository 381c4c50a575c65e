/*
 * Drives the image utility view inside a real MainFrame and checks the messages, the entry list,
 * the form fields and the exported files. A test scripts the answer of the file dialog first, then
 * calls the view's methods directly; the fixture collects the messages for shown() to compare.
 * Text typed into a field reaches an entry through accept_fields, and export works from the
 * entries. The palette has to be registered before the view is opened, because the first showing
 * already reports a missing one.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "gui/image_util_view.h"
#include "pathinfo/path_info.h"
#include "gui/main_frame.h"
#include "gui/workbench_file_dialog.h"
#include "gui_fixture.h"

namespace {

using namespace ab::gui;

class ImageViewTest : public gx::GuiTest {
protected:
    ImageUtilView* open_view(MainFrame& frame) {
        frame.switch_to(152);
        // Gives null when the active view is of another type, which is why the first test asserts
        // the pointer before using it.
        return dynamic_cast<ImageUtilView*>(frame.active_view());
    }
    // The file dialog answer: these names chosen in `folder`.
    void choose(const std::string& folder, const QString& names) {
        // The lambda runs later, inside add_pictures, so it holds its own copies of folder and
        // names. It stays in place afterwards and answers further dialogs in the same way.
        file_dialog_ = [this, folder, names](WorkbenchFileDialog& d) {
            QString where = qfile(folder);
            if (folder == ".") where.chop(2);
            d.set_current_folder(where);
            // A single typed name takes the type's extension: pick BMP for it.
            if (names.endsWith(".bmp")) d.choose_type(1);
            // The .bmp check above looks at the end of the whole string, so a "|" list whose last
            // name is a BMP also selects type 1.
            d.name_edit()->setText(names);
            return d.press_ok();
        };
    }
    // Tries a line edit first and falls back to a label, since some numbered controls are
    // read-only. The number has to belong to one of the two.
    QString field(ImageUtilView* v, int number) {
        QString name = QString("ctl%1").arg(number);
        if (auto* e = v->findChild<QLineEdit*>(name)) return e->text();
        return v->findChild<QLabel*>(name)->text();
    }
    // Changes the widget alone; the entry keeps its old value until accept_fields is called.
    void set_field(ImageUtilView* v, int number, const QString& text) {
        v->findChild<QLineEdit*>(QString("ctl%1").arg(number))->setText(text);
    }
    // A registered palette and the view holding one 8 x 8 BMP.
    ImageUtilView* view_with_one_bmp(MainFrame& frame, const std::string& name) {
        // Registering comes before open_view so that no palette message is recorded and tests can
        // count messages from zero.
        register_palette();
        make_picture(name, 8, 8, "BMP3");
        ImageUtilView* v = open_view(frame);
        choose(".", QString::fromStdString(name));
        v->add_pictures();
        return v;
    }
    QComboBox* list(ImageUtilView* v) { return v->findChild<QComboBox*>("ctl1026"); }
    int index_of(ImageUtilView* v, const QString& name) { return list(v)->findText(name); }
};

// Leaves out register_palette on purpose. The same text appears twice with different captions: a
// notice at the first showing, an error when an export is tried.
TEST_F(ImageViewTest, FirstShowingAsksForTheStandardPalette) {
    MainFrame frame;
    ImageUtilView* v = open_view(frame);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(shown(), QStringList({"확인: YX40 Palette 파일을 등록하지 않았습니다"}));
    EXPECT_EQ(v->form(), yx::OutputForm::Binary);
    EXPECT_EQ(field(v, 1030), "0");
    EXPECT_EQ(field(v, 1042), "0");
    messages_.clear();
    v->export_all();
    EXPECT_EQ(shown(), QStringList({"오류: YX40 Palette 파일을 등록하지 않았습니다"}));
}

TEST_F(ImageViewTest, AddingPicturesChecksEachName) {
    register_palette();
    std::filesystem::create_directories(file("pics"));
    // The base name has 17 letters, so the entry name is cut to the first 8, "abcdefgh".
    make_picture("pics/abcdefghijklmnopq.bmp", 33, 7, "BMP3");
    make_picture("pics/odd.pcx", 9, 5, "PCX");
    make_picture("pics/deep.pcx", 4, 4, "PCX24");
    write_bytes("pics/notes.txt", "x");
    MainFrame frame;
    ImageUtilView* v = open_view(frame);
    // Five names give two entries and two messages: missing.bmp is passed over silently, notes.txt
    // fails on its extension and deep.pcx on its colour depth. Messages come in the order of the
    // names.
    choose("pics", "abcdefghijklmnopq.bmp|odd.pcx|missing.bmp|notes.txt|deep.pcx");
    v->add_pictures();
    EXPECT_EQ(shown(), QStringList({"확인: " + qfile("pics/notes.txt") + ", \n파일 확장자가 bmp,pcx가 아닙니다",
                                    "오류: 8bit PCX 파일이 아닙니다"}));
    ASSERT_EQ(v->entries().size(), 2u);
    EXPECT_EQ(v->entries().front().name, "abcdefgh");
    EXPECT_EQ(v->entries().back().name, "odd");
    EXPECT_EQ(v->entries().back().file_size, 0u);
    EXPECT_EQ(list(v)->count(), 2);
    // The last picture added is the chosen one, its fields filled in.
    EXPECT_EQ(list(v)->currentText(), "odd");
    EXPECT_EQ(field(v, 1030), "9");
    EXPECT_EQ(field(v, 1031), "5");
    EXPECT_EQ(yx::SettingsStore().lookup("ImageUtil", "opensrc"), file("pics"));

    // Adding the same file again names it, even among other names.
    messages_.clear();
    // The long name is still recognised as already open although its entry is called "abcdefgh",
    // so the shortened name is not what identifies a file.
    choose("pics", "odd.pcx|abcdefghijklmnopq.bmp");
    v->add_pictures();
    EXPECT_EQ(shown(), QStringList({"확인: " + qfile("pics/odd.pcx") + " \n 이미 열려있는 파일입니다",
                                    "확인: " + qfile("pics/abcdefghijklmnopq.bmp") + " \n 이미 열려있는 파일입니다"}));
    EXPECT_EQ(v->entries().size(), 2u);
}

TEST_F(ImageViewTest, ShowAcceptAutoDefaultAndRemove) {
    register_palette();
    make_picture("wide.bmp", 100, 20, "BMP3");
    MainFrame frame;
    ImageUtilView* v = open_view(frame);
    choose(".", "wide.bmp");
    v->add_pictures();
    v->choose(index_of(v, "wide"));
    EXPECT_EQ(field(v, 1030), "100");
    EXPECT_EQ(field(v, 1031), "20");
    EXPECT_EQ(field(v, 1040), "100");
    EXPECT_EQ(field(v, 1044), "BMP file");
    EXPECT_NE(field(v, 1029), "0");
    EXPECT_TRUE(v->has_preview());

    // Frame width is what remains after the offset, divided by the count: (100 - 4) / 3 = 32. The
    // height stays at the full 20.
    set_field(v, 1036, "4");
    set_field(v, 1038, "3");
    v->auto_frames();
    EXPECT_EQ(field(v, 1040), "32");
    EXPECT_EQ(field(v, 1041), "20");
    set_field(v, 1038, "0");  // no frame count: nothing changes
    // 7 is a marker that no calculation here would give, so finding it again proves that
    // auto_frames left the field alone.
    set_field(v, 1040, "7");
    v->auto_frames();
    EXPECT_EQ(field(v, 1040), "7");

    v->show_default();  // unsaved edits are dropped
    EXPECT_EQ(field(v, 1036), "0");
    EXPECT_EQ(field(v, 1040), "100");

    // Ten letters: the user is told about the limit of 8, yet the name is accepted in its cut form
    // "tenlette" together with the other fields.
    set_field(v, 1035, "tenletters");
    set_field(v, 1038, "2");
    set_field(v, 1042, "abc");  // not a number: 0
    v->accept_fields();
    EXPECT_EQ(shown(), QStringList({"확인: Export 이름은 8자를 넘을 수 없습니다"}));
    const ImageEntry& e = v->entries().front();
    EXPECT_EQ(e.name, "tenlette");
    EXPECT_EQ(e.x_frames, 2);
    EXPECT_EQ(e.total, 0);
    EXPECT_EQ(list(v)->currentText(), "tenlette");
    // A name with a folder part is refused and the entry keeps its name.
    shown(true);
    for (const char* name : {"../up", "a/b", "..", "a\\b"}) {
        set_field(v, 1035, name);
        v->accept_fields();
        // shown(true) also empties the list, so each round of the loop sees just its own message.
        EXPECT_EQ(shown(true), QStringList({QString("오류: ") + yx::kNotAPlainName})) << name;
        EXPECT_EQ(v->entries().front().name, "tenlette");
        // After a refusal the field is set back to the entry's name, so the rejected text does not
        // linger on screen.
        EXPECT_EQ(field(v, 1035), "tenlette");
    }

    v->remove_selected();
    EXPECT_TRUE(v->entries().empty());
    EXPECT_EQ(list(v)->count(), 0);
    EXPECT_FALSE(v->has_preview());
    v->remove_selected();  // nothing selected: nothing happens
}

TEST_F(ImageViewTest, ExportAllGoesOnAfterFailures) {
    register_palette();
    make_picture("a.bmp", 8, 8, "BMP3");
    make_picture("b.pcx", 6, 5, "PCX");
    make_picture("c.bmp", 8, 6, "BMP3");
    MainFrame frame;
    ImageUtilView* v = open_view(frame);
    choose(".", "a.bmp|b.pcx|c.bmp");
    v->add_pictures();
    ASSERT_EQ(v->entries().size(), 3u);
    // The three entries take different paths: a loses its source, b is exported, c meets an
    // existing target. The failure of a must not stop the other two.
    std::filesystem::remove(file("a.bmp"));  // deleted after adding
    write_bytes("c.yxg", "old");             // c's target exists: Cancel
    v->export_all();
    // a gets two messages, the reason and then the failure. c gets one, as the user chose Cancel.
    // The closing message comes once, even after failures.
    EXPECT_EQ(shown(), QStringList({"Error: " + qfile("a.bmp") + " \n파일을 찾을 수 없습니다",
                                    "오류: a\nExport 도중 오류가 있었습니다",
                                    "오류: c\nExport 도중 오류가 있었습니다",
                                    "확인: 모두 끝났습니다"}));
    ASSERT_EQ(same_name_asked_.size(), 1u);
    EXPECT_EQ(same_name_asked_[0].first, qfile("c.yxg"));
    EXPECT_EQ(same_name_asked_[0].second, 6);  // Overwrite and Cancel
    EXPECT_EQ(std::filesystem::file_size(file("b.yxg")), 8u + 6 * 8);  // 6 columns of 2 words
    EXPECT_EQ(std::filesystem::file_size(file("c.yxg")), 3u);        // kept

    // Overwrite, in text form, for the selected entry only.
    messages_.clear();
    same_name_.push_back(2);
    v->set_form(yx::OutputForm::Text);
    v->choose(index_of(v, "c"));
    v->export_selected();
    // The source of a is still missing, so exporting more than the selected entry would add its
    // error messages here.
    EXPECT_EQ(shown(), QStringList({"확인: 모두 끝났습니다"}));
    EXPECT_TRUE(std::filesystem::exists(file("c.txt")));
}

TEST_F(ImageViewTest, TargetThatCannotBeCreatedIsNamedWithTheReason) {
    MainFrame frame;
    ImageUtilView* v = view_with_one_bmp(frame, "s.bmp");
    // Opening a folder for writing fails with EISDIR, which gives a predictable system error
    // without changing permissions.
    std::filesystem::create_directory(file("s.yxg"));  // the target's name is taken by a folder
    v->choose(0);
    v->export_selected();
    // A single export that fails shows one message, without the closing "모두 끝났습니다".
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].caption, "Error");
    EXPECT_TRUE(messages_[0].text.startsWith(qfile("s.yxg") + "\n")) << messages_[0].text.toStdString();
    // The expected reason is built with strerror at run time, so the check does not depend on the
    // language of the system messages.
    EXPECT_TRUE(messages_[0].text.endsWith("(" + QString::fromLocal8Bit(std::strerror(EISDIR)) + ")"))
        << messages_[0].text.toStdString();
}

TEST_F(ImageViewTest, FramesOutsideThePictureAreRefusedAtExport) {
    MainFrame frame;
    ImageUtilView* v = view_with_one_bmp(frame, "s.bmp");
    v->choose(0);
    // The picture is 8 pixels wide, so a frame width of 9 is one too many. The range check belongs
    // to the export, which must stop before it creates a file.
    set_field(v, 1040, "9");  // accepted here unchecked
    v->accept_fields();
    v->export_selected();
    EXPECT_EQ(shown(), QStringList({"Error: 프레임 설정이 그림의 범위를 벗어납니다"}));
    EXPECT_FALSE(std::filesystem::exists(file("s.yxg")));
}

TEST_F(ImageViewTest, NewJobEmptiesTheList) {
    MainFrame frame;
    ImageUtilView* v = view_with_one_bmp(frame, "a.bmp");
    v->new_job();
    EXPECT_TRUE(v->entries().empty());
    EXPECT_EQ(list(v)->count(), 0);
    // Uses the dialog answer that is still set. The same a.bmp is taken again without the "already
    // open" message because new_job has forgotten it.
    v->add_pictures();
    EXPECT_EQ(v->entries().front().number, 0);  // the counter starts again
}

}  // namespace
