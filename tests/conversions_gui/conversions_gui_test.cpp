// The font (131), sound (149) and sound-font (176) utilities in the
// workbench frame, driven offscreen with every dialog answered by a hook.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include <QListWidget>

#include "conv_support.h"
#include "music_fixtures.h"
#include "yxsound/midi_internal.h"
#include "qt_offscreen.h"
#include "gui/font_util_view.h"
#include "pathinfo/path_info.h"
#include "gui/main_frame.h"
#include "gui/mp3_info_dialog.h"
#include "gui/prompts.h"
#include "gui/sound_font_view.h"
#include "gui/sound_util_view.h"
#include "gui/workbench_file_dialog.h"

using namespace ab::gui;
using conv::Bytes;

namespace {

// The smallest useful song, 26 bytes: format 1, one track, division 0x60, and a track with nothing
// but its end event. There is no tempo event, so the 96 that the sound view lists comes from the
// division.
Bytes tiny_midi() {
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x00, 0x60,
            'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};
}

// Each prompt hook notes what it was asked and returns a member's value, so a test sets the answer
// first, clicks, and then reads the notes. No dialog waits for a user, which would hang an
// offscreen run.
class ConversionsGui : public ::testing::Test {
protected:
    void SetUp() override {
        yxtest::offscreen_app();
        // Set before a frame exists, so settings are looked up in the temporary folder and the
        // user's own neither influence the tests nor get changed.
        setenv("XDG_CONFIG_HOME", t.path("config").c_str(), 1);
        Prompts& p = prompts();
        p.message = [this](QWidget*, const QString& text, const QString& caption, MsgIcon, MsgButtons) {
            messages.push_back(caption + "|" + text);
            return MsgAnswer::Ok;
        };
        p.choose_medium = [this](QWidget*) { return medium; };
        p.open_file = [this](QWidget*, const FileRequest& r) {
            open_filters.push_back(r.filter);
            return open_answer;
        };
        // Plays the user inside the real dialog: it picks the folder, types save_name and presses
        // OK, so the dialog's own extension and same-name handling still runs. An empty save_name
        // stands for Cancel.
        p.run_file_dialog = [this](QWidget*, WorkbenchFileDialog& d) {
            dialog_titles.push_back(d.windowTitle());
            if (save_name.isEmpty()) return false;
            d.set_current_folder(QString::fromStdString(t.dir()));
            d.name_edit()->setText(save_name);
            return d.press_ok();
        };
        // The button set is noted together with the path, because it shows whether appending was
        // offered.
        p.same_name = [this](QWidget*, const QString& path, int buttons) {
            same_name_calls.push_back(path + "|" + QString::number(buttons));
            return same_name_answer;
        };
        // Goes through the member at each call, so a test can replace mp3_dialog after the view is
        // already open.
        Mp3InfoDialog::runner() = [this](Mp3InfoDialog& d) { return mp3_dialog(d); };
    }
    void TearDown() override {
        // The frame goes first, while the hooks can still answer anything it asks on closing. The
        // hooks hold a pointer to this fixture, so they must be gone before it is destroyed.
        frame.reset();
        reset_prompts();
        // The runner is reached through the dialog class and not through prompts(), so it is put
        // back by hand to the version that really runs the dialog.
        Mp3InfoDialog::runner() = [](Mp3InfoDialog& d) { return d.exec() == QDialog::Accepted; };
    }

    template <class View>
    View* show(int number) {
        // Replaces any earlier frame. If the active view has another type, the cast gives null,
        // which is recorded as a failure and handed back to the caller.
        frame = std::make_unique<MainFrame>();
        frame->show();
        frame->switch_to(number);
        View* v = qobject_cast<View*>(frame->active_view());
        EXPECT_NE(v, nullptr);
        return v;
    }
    template <class W>
    W* control(QWidget* w, int number) {
        // Widgets carry the object name "ctl" plus their number. A control of another type than W
        // isn't found either, so the lookup checks its type as well.
        W* c = w->findChild<W*>(QString("ctl%1").arg(number));
        EXPECT_NE(c, nullptr) << number;
        return c;
    }
    // QAbstractButton covers push buttons and check boxes alike, so on a check box this toggles
    // it.
    void click(QWidget* w, int number) { control<QAbstractButton>(w, number)->click(); }
    QAction* menu_action(int number) {
        QMenu* m = frame->option_menu();
        if (m)
            for (QAction* a : m->actions())
                if (a->objectName() == QString("ctl%1").arg(number)) return a;
        // A missing menu or option is recorded as a failure, and a shared dummy action is returned
        // so that the caller can still call trigger() or isChecked() on it.
        ADD_FAILURE() << "no option " << number;
        static QAction none;
        return &none;
    }
    // last() must not be called on an empty list, so having no message at all reads as an empty
    // string and fails the comparison normally.
    QString last_message() const { return messages.isEmpty() ? QString() : messages.last(); }
    QString path(const char* name) { return QString::fromStdString(t.path(name)); }

    // Declared before the frame, so it is destroyed after it and the files outlive the views that
    // use them.
    conv::TempDir t;
    std::unique_ptr<MainFrame> frame;
    MediumMode medium = MediumMode::Card;
    QStringList messages, open_filters, dialog_titles, same_name_calls;
    QString open_answer, save_name;
    // Neither Append (1) nor Cancel (3), so an export over an existing file goes ahead unless a
    // test says otherwise.
    int same_name_answer = 2;
    std::function<bool(Mp3InfoDialog&)> mp3_dialog = [](Mp3InfoDialog&) { return false; };
};

TEST_F(ConversionsGui, FontViewFirstShowingAndChecks) {
    FontUtilView* v = show<FontUtilView>(131);
    EXPECT_EQ(frame->windowTitle(), "YX40 Dev Utility Ver 2.0.0  -  Font Utility");
    for (int n : {1004, 1005, 1006}) EXPECT_EQ(control<QLineEdit>(v, n)->text(), "0");
    EXPECT_TRUE(control<QCheckBox>(v, 1017)->isChecked());
    EXPECT_TRUE(menu_action(32812)->isChecked());  // text form at start
    EXPECT_FALSE(menu_action(32811)->isChecked());
    // The clicks that follow fix the order of the checks: sizes, then the name, then the save
    // dialog, and only then whether a font was imported. Each step repairs one problem so that the
    // next message can appear.
    click(v, 1008);
    EXPECT_EQ(messages, QStringList{"오류|자소의 Width, Height, 수 중 부적절합 값이 있습니다"});
    control<QLineEdit>(v, 1004)->setText("8");
    control<QLineEdit>(v, 1005)->setText("1");
    control<QLineEdit>(v, 1006)->setText("8");
    click(v, 1008);
    EXPECT_EQ(last_message(), "오류|폰트 리소스의 Exporting 이름을 꼭 입력해야 합니다");
    control<QLineEdit>(v, 1007)->setText("eng");
    save_name = "eng";
    click(v, 1008);  // the dialog is answered, but nothing was imported
    EXPECT_EQ(last_message(), "오류|폰트파일을 먼저 import해야 합니다");
    EXPECT_EQ((dialog_titles.isEmpty() ? QString() : dialog_titles.last()), "YX40 폰트 파일");
}

TEST_F(ConversionsGui, FontViewImportExportAndAppend) {
    // Eight bytes are one 8 by 8 glyph at one byte a row, which matches the width, height and
    // number typed in below.
    conv::write_bytes(t.path("f.fnt"), Bytes(8, 0x80));
    FontUtilView* v = show<FontUtilView>(131);
    open_answer = path("f.fnt");
    click(v, 1003);
    EXPECT_EQ(control<QLabel>(v, 1002)->text(), open_answer);
    EXPECT_EQ((open_filters.isEmpty() ? QString() : open_filters.last()), "폰트파일 (*.hft)|*.hft|폰트파일 (*.fnt)|*.fnt|모든파일 (*.*)|*.*||");
    control<QLineEdit>(v, 1004)->setText("8");
    control<QLineEdit>(v, 1006)->setText("8");
    control<QLineEdit>(v, 1005)->setText("1");
    QTest::keyClicks(control<QLineEdit>(v, 1007), "eng");
    save_name = "eng.dat";  // the dialog forces the filter's extension
    click(v, 1008);
    EXPECT_EQ(last_message(), "확인|모두 끝났습니다");
    std::string text = conv::read_text(t.path("eng.txt"));
    // rfind with position 0 only matches at the start, so this checks the opening of the text. The
    // first line ends in a bare carriage return, and a line feed added there would fail.
    EXPECT_EQ(text.rfind("/*font size : (8, 8), font number : 1*/\rconst unsigned char eng[] = { /* Ascii code */", 0), 0u);

    menu_action(32811)->trigger();
    EXPECT_TRUE(menu_action(32811)->isChecked());
    EXPECT_FALSE(menu_action(32812)->isChecked());
    click(v, 1017);  // the ASCII box is toggled off
    EXPECT_FALSE(v->ascii());
    save_name = "eng";
    click(v, 1008);
    // The 8 glyph bytes and an 8-byte header make 16. Appending adds a second complete record and
    // doubles that to 32.
    ASSERT_EQ(conv::read_bytes(t.path("eng.gft")).size(), 16u);
    same_name_answer = 1;  // Append
    click(v, 1008);
    EXPECT_EQ((same_name_calls.isEmpty() ? QString() : same_name_calls.last()), path("eng.gft") + "|7");
    Bytes out = conv::read_bytes(t.path("eng.gft"));
    ASSERT_EQ(out.size(), 32u);
    // The second record starts at 16 and its size field lies 4 bytes in, at 20. It must hold that
    // record's own 8 bytes and not a total for both.
    EXPECT_EQ(conv::le32(out, 20), 8u);
    same_name_answer = 3;  // Cancel: nothing changes, nothing is said
    const int said = messages.size();
    click(v, 1008);
    EXPECT_EQ(conv::read_bytes(t.path("eng.gft")).size(), 32u);
    EXPECT_EQ(messages.size(), said);
}

TEST_F(ConversionsGui, FontExportThatCannotCreateItsTargetSaysWhy) {
    conv::write_bytes(t.path("f.fnt"), Bytes(8, 0x80));
    std::filesystem::create_directory(t.path("eng.gft"));  // the target's name is a folder's
    FontUtilView* v = show<FontUtilView>(131);
    open_answer = path("f.fnt");
    click(v, 1003);
    control<QLineEdit>(v, 1004)->setText("8");
    control<QLineEdit>(v, 1006)->setText("8");
    control<QLineEdit>(v, 1005)->setText("1");
    control<QLineEdit>(v, 1007)->setText("eng");
    menu_action(32811)->trigger();  // binary: eng.gft
    save_name = "eng";
    click(v, 1008);
    // The reason is built with strerror, so the expectation follows the wording of the system the
    // test runs on. Opening a folder for writing fails with EISDIR.
    EXPECT_EQ(last_message(), "오류|" + path("eng.gft") + "\n파일을 만들 수 없습니다\n(" +
                                  QString::fromLocal8Bit(std::strerror(EISDIR)) + ")");
}

TEST_F(ConversionsGui, SoundViewMidiInVirtualCardMode) {
    // The medium is chosen before the view is shown, in time for whenever the view asks for it.
    medium = MediumMode::VirtualCard;
    conv::write_bytes(t.path("a.mid"), tiny_midi());
    SoundUtilView* v = show<SoundUtilView>(149);
    EXPECT_EQ(frame->windowTitle(), "YX40 Dev Utility Ver 2.0.0  -  Sound Utility");
    EXPECT_TRUE(menu_action(32807)->isChecked());  // binary at start
    click(v, 1023);
    EXPECT_EQ(last_message(), "오류|사운드 데이터의 Exporting 이름을 꼭 입력해야 합니다");
    // Nine characters, one over the limit.
    control<QLineEdit>(v, 1024)->setText("ninechars");
    click(v, 1023);
    EXPECT_EQ(last_message(), "오류|Export 이름은 8자를 넘을 수 없습니다");
    // A name is the target's file name, never a folder part.
    for (const char* name : {"../up", "a/b", "a\\b", ".."}) {
        control<QLineEdit>(v, 1024)->setText(name);
        click(v, 1023);
        EXPECT_EQ(last_message(), QString("오류|") + yx::kNotAPlainName) << name;
    }
    // These six characters take 18 bytes in UTF-8, so a limit that counted bytes would refuse the
    // name. Reaching the next complaint, about the import, shows that it passed.
    control<QLineEdit>(v, 1024)->setText("사운드효과음");  // six characters: accepted
    click(v, 1023);
    EXPECT_EQ(last_message(), "오류|사운드 소스 파일을 먼저 import해야 합니다");
    control<QLineEdit>(v, 1024)->setText("song");
    click(v, 1023);
    EXPECT_EQ(last_message(), "오류|사운드 소스 파일을 먼저 import해야 합니다");

    open_answer = path("a.mid");
    click(v, 1022);
    EXPECT_EQ(control<QLabel>(v, 1021)->text(), open_answer);
    EXPECT_EQ(v->listed_lines(), (QStringList{"Midi Format 1", "Track Number : 1", "Beat Per Minute : 96"}));
    save_name = "song";
    click(v, 1023);
    EXPECT_EQ((dialog_titles.isEmpty() ? QString() : dialog_titles.last()), "YX40 사운드 파일");
    EXPECT_EQ(last_message(), "확인|모두 끝났습니다");
    // The virtual card gets the MIDI file as it is behind a 12-byte header, so 26 bytes become 38.
    EXPECT_EQ(conv::read_bytes(t.path("song.sbg")).size(), 12 + tiny_midi().size());  // raw copy
    click(v, 1025);
    EXPECT_EQ(last_message(), "오류|MP3 파일 이외에는 정보를 변경할 수 없습니다");

    open_answer = path("a.ogg");
    conv::write_bytes(t.path("a.ogg"), {1});
    click(v, 1022);
    EXPECT_EQ(last_message(), "오류|알 수 없는 형식의 파일입니다");
    // The refused file also drops the MIDI opened earlier. Otherwise this click would give the
    // message about files that aren't MP3 again.
    click(v, 1025);
    EXPECT_EQ(last_message(), "오류|먼저 올바른 형식의 음악 파일을 열어야 합니다.");
}

TEST_F(ConversionsGui, SoundViewMidiInCardModeConvertsAndAsksBeforeOverwriting) {
    conv::write_bytes(t.path("a.mid"), tiny_midi());
    SoundUtilView* v = show<SoundUtilView>(149);
    open_answer = path("a.mid");
    click(v, 1022);
    control<QLineEdit>(v, 1024)->setText("song");
    save_name = "song";
    click(v, 1023);
    EXPECT_EQ(conv::read_bytes(t.path("song.sbg")), (Bytes{'s', 'b', 'g', ' ', 2, 0, 0, 0, 1, 0xFF}));
    // Set to Cancel on purpose: if the new text target raised the question, the export would stop
    // and song.txt would be missing. The second text export does ask, because the file exists by
    // then.
    same_name_answer = 3;
    menu_action(32808)->trigger();  // text form: a new target, no question
    click(v, 1023);
    EXPECT_TRUE(same_name_calls.isEmpty());
    EXPECT_EQ(conv::read_text(t.path("song.txt")), "const unsigned char song[] = {\r\n0x00, 0xFF};\r\n");
    click(v, 1023);
    EXPECT_EQ((same_name_calls.isEmpty() ? QString() : same_name_calls.last()), path("song.txt") + "|6");  // Overwrite and Cancel only
}

TEST_F(ConversionsGui, SoundViewMp3InformationChange) {
    std::string wav = t.path("in.wav"), mp3 = t.path("in.mp3");
    // One channel and 0.2 seconds keep the encoding quick. lame then adds only the old-style tag,
    // which gives the dialog a known title and artist to show.
    ASSERT_TRUE(conv::run("sox -D -n -r 44100 -b 16 -c 1 " + wav + " synth 0.2 sine 440 >/dev/null 2>&1"));
    ASSERT_TRUE(conv::run("lame --quiet -b 128 --id3v1-only --tt Old --ta Who " + wav + " " + mp3));
    SoundUtilView* v = show<SoundUtilView>(149);
    open_answer = QString::fromStdString(mp3);
    click(v, 1022);
    ASSERT_GE(v->listed_lines().size(), 7);
    EXPECT_EQ(v->listed_lines()[5], "Title = Old");
    bool stayed_open = false;
    mp3_dialog = [&](Mp3InfoDialog& d) {
        EXPECT_EQ(d.windowTitle(), "YX40 MP3 정보");
        EXPECT_EQ(d.title_edit()->text(), "Old");
        EXPECT_EQ(d.findChild<QLabel*>("ctl1074")->text(), open_answer);
        // 31 characters are one over the limit. The first OK must be refused and leave the dialog
        // open, so the same dialog can then be corrected and accepted.
        d.title_edit()->setText(QString(31, 'x'));
        stayed_open = !d.press_ok();
        // The spaces around the title must be trimmed, as both the list and the exported header
        // are expected to show just "New".
        d.title_edit()->setText("  New  ");
        d.artist_edit()->setText("Band");
        return d.press_ok();
    };
    click(v, 1025);
    EXPECT_TRUE(stayed_open);
    EXPECT_TRUE(messages.contains("글자 수 초과|곡명의 길이는 30자를 초과할 수 없습니다"));
    EXPECT_EQ(v->listed_lines()[5], "Title = New");
    EXPECT_EQ(v->listed_lines()[6], "Artist = Band");
    control<QLineEdit>(v, 1024)->setText("tune");
    save_name = "tune";
    click(v, 1023);
    Bytes out = conv::read_bytes(t.path("tune.smp"));
    ASSERT_GE(out.size(), 132u);
    // The title starts at byte 16 of the header and ends with a zero, so it can be compared as a C
    // string.
    EXPECT_STREQ(reinterpret_cast<const char*>(&out[16]), "New");
    // The export holds whole 32-bit words, so up to 3 trailing bytes of the MP3 are left out: 1003
    // bytes would give 1000 plus the 132-byte header.
    EXPECT_EQ(conv::read_bytes(mp3).size() / 4 * 4 + 132, out.size());  // the MP3 is unchanged
}

TEST_F(ConversionsGui, SoundViewRefusedWavStillEndsWithTheClosingMessage) {
    conv::write_bytes(t.path("a.wav"), conv::make_wav(1, 8000, 24, Bytes(6, 0)));
    SoundUtilView* v = show<SoundUtilView>(149);
    open_answer = path("a.wav");
    click(v, 1022);
    control<QLineEdit>(v, 1024)->setText("w");
    save_name = "w";
    // Drops whatever the import reported, so the exact list below belongs to the export alone: the
    // error and, after it, the usual closing message.
    messages.clear();
    click(v, 1023);
    EXPECT_EQ(messages, (QStringList{"오류|알 수 없는 형식의 WAV 파일입니다\n24비트 샘플은 지원하지 않습니다 (8비트와 "
                                     "16비트 샘플을 변환합니다)",
                                     "확인|모두 끝났습니다"}));
    EXPECT_FALSE(conv::exists(t.path("w.sef")));
}

// An opened SoundFont 2 file lists its presets, all ticked, and the build
// makes the console's font from the ticked ones; with none ticked it
// reports so; a file that is no SoundFont is refused and lists nothing.
TEST_F(ConversionsGui, SoundFontViewListsAndBuildsTheSoundFont2Presets) {
    // The folder is shared by all sound-font views and outlives this test, so it is set before the
    // view is shown and put back at the end.
    SoundFontView::data_folder() = t.dir();
    conv::write_bytes(t.path("sine.sf2"), music::sine_sf2(0.1));
    // Only the first four bytes of a RIFF header, so the start looks right and the refusal has to
    // come from what is absent after it.
    conv::write_bytes(t.path("bad.sf2"), {'R', 'I', 'F', 'F'});
    SoundFontView* v = show<SoundFontView>(176);
    open_answer = path("sine.sf2");
    click(v, 1081);
    QListWidget* list = v->preset_list();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "000:000 Sine");
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    messages.clear();
    click(v, 1083);
    EXPECT_EQ(messages, (QStringList{"확인|모두 끝났습니다", "확인|모두 끝났습니다"}));
    Bytes gmf = conv::read_bytes(t.path("test.gmf"));
    MidiFont f;
    // The console's own font check must accept the result with 0, which says more than the file
    // merely existing.
    EXPECT_EQ(midi_font_check(gmf.data(), (uint32_t)gmf.size(), &f), 0);
    EXPECT_TRUE(conv::exists(t.path("test.wgmf")));

    list->item(0)->setCheckState(Qt::Unchecked);
    messages.clear();
    // With nothing ticked the build gives one error and no closing message, unlike a refused WAV
    // export in the sound view.
    click(v, 1083);
    EXPECT_EQ(messages, (QStringList{"오류|고른 프리셋이 SoundFont 2 파일에 없습니다"}));

    open_answer = path("bad.sf2");
    messages.clear();
    click(v, 1081);
    // A refused file must also empty the list, or the presets of the font opened before would
    // still seem to be on offer.
    EXPECT_EQ(list->count(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith("SoundFont 2 파일이 아니거나 손상되었습니다"));
    frame.reset();
    SoundFontView::data_folder() = "data/sfont_res";
}

TEST_F(ConversionsGui, SoundFontViewBuildsAndReportsMissingSamples) {
    // The script writes the samples into the temporary folder, which then serves as the data
    // folder. Running it through sh means it needn't be marked executable.
    ASSERT_TRUE(conv::run("sh " + std::string(YX_CONV_SOURCE_DIR) + "/scripts/make_sfont_samples.sh " + t.dir()));
    SoundFontView::data_folder() = t.dir();
    SoundFontView* v = show<SoundFontView>(176);
    EXPECT_EQ(frame->windowTitle(), "YX40 Dev Utility Ver 2.0.0  -  Sound Font Utility");
    click(v, 1083);
    EXPECT_EQ(messages, (QStringList{"확인|모두 끝났습니다", "확인|모두 끝났습니다"}));
    EXPECT_TRUE(conv::exists(t.path("test.wgmf")));
    EXPECT_TRUE(conv::exists(t.path("test.gmf")));
    open_answer = path("piano.sf2");
    click(v, 1081);
    EXPECT_EQ(control<QLabel>(v, 1082)->text(), open_answer);
    EXPECT_EQ((open_filters.isEmpty() ? QString() : open_filters.last()), "SF2 파일 (*.sf2)|*.sf2||");
    click(v, 1084);
    EXPECT_TRUE(conv::exists(t.path("noname0.poo")));
    // With one sample gone, the build must stop with a single error that starts with that file's
    // path. Only the start is compared, so the reason after it may vary.
    std::remove(t.path("sine_4_5.wav").c_str());
    messages.clear();
    click(v, 1083);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("오류|" + path("sine_4_5.wav")));
    // The temporary folder still exists at this point, so the missing work file shows that the
    // view removed it and not the folder's cleanup. TearDown resets the frame again, which does
    // nothing on an empty pointer.
    frame.reset();  // the view goes, and its work file with it
    EXPECT_FALSE(conv::exists(t.path("noname0.poo")));
    SoundFontView::data_folder() = "data/sfont_res";
}

}  // namespace
