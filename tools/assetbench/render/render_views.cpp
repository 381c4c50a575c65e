// Renders every utility view and dialog of the workbench to PNG files for
// review: assetbench_render OUTDIR [PICTURE.bmp|PICTURE.pcx]. Meant for the
// offscreen platform (scripts/render-views.sh); questions are answered
// without showing anything, and a given picture is added to the image
// utility so its preview shows.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <cstdio>
#include <cstring>

#include "gui/about_dialog.h"
#include "gui/card_image_dialog.h"
#include "gui/mp3_info_dialog.h"
#include "desktop/desktop_app.h"
#include "gui/image_util_view.h"
#include "gui/main_frame.h"
#include "gui/medium_dialog.h"
#include "gui/progress_dialog.h"
#include "gui/prompts.h"
#include "gui/same_name_dialog.h"
#include "gui/sample_rate_dialog.h"
#include "gui/serial_dialog.h"
#include "gui/workbench_file_dialog.h"

using namespace ab::gui;

namespace {

// Set once by main before the first save() call, which builds every output path from it.
QString out_dir;
// Counts the PNG files that could not be written; main turns a nonzero count into exit status 1.
int failures = 0;

// Shows the widget and lets Qt handle the pending events first, so layout and painting have run
// when grab() copies the pixels. A failed write is counted and not fatal, so the remaining views
// still get rendered.
void save(QWidget* w, const QString& name) {
    w->show();
    QApplication::processEvents();
    QString path = out_dir + "/" + name + ".png";
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// Replaces the handlers in the shared Prompts object, so it has to run before the first view is
// built: a real modal prompt would wait for a user who isn't there.
void quiet_prompts(const QString& picture) {
    Prompts& p = prompts();
    p.message = [](QWidget*, const QString& text, const QString&, MsgIcon, MsgButtons) {
        std::printf("  message: %s\n", qPrintable(text));
        return MsgAnswer::No;
    };
    p.choose_medium = [](QWidget*) { return MediumMode::Card; };
    p.start_helper = [] {};
    // Plays the user's part on a dialog that is never shown. The picture path is captured by value
    // because the handler outlives this call; an empty path answers like a cancelled dialog.
    p.run_file_dialog = [picture](QWidget*, WorkbenchFileDialog& d) {
        if (picture.isEmpty()) return false;
        QFileInfo info(picture);
        d.set_current_folder(info.absolutePath());
        // Index 1 is the second file type, so this relies on BMP standing second in the caller's
        // filter. Since the dialog forces the filter's extension on a typed name, a .bmp name
        // needs that type chosen first; other pictures keep the initial type.
        if (info.suffix().compare("bmp", Qt::CaseInsensitive) == 0) d.choose_type(1);
        d.name_edit()->setText(info.fileName());
        return d.press_ok();
    };
}

void render_views(const QString& picture) {
    MainFrame frame;
    frame.resize(1100, 720);
    for (const UtilityInfo& u : utilities()) {
        frame.switch_to(u.number);
        // Here the path only tells whether a picture was given; the file itself is named by the
        // run_file_dialog handler set in quiet_prompts().
        if (u.number == 152 && !picture.isEmpty()) {
            auto* view = dynamic_cast<ImageUtilView*>(frame.active_view());
            view->add_pictures();
            // The list stays empty when the picture was not accepted, and then there is no entry 0
            // to choose.
            if (!view->entries().empty()) view->choose(0);
        }
        save(&frame, QString("view_%1").arg(u.number));
    }
}

// The dialogs are built directly and passed to save(), never run modally, so none of them waits
// for an answer.
void render_dialogs() {
    yx::SettingsStore settings;
    MediumDialog medium(nullptr);
    save(&medium, "dialog_175_medium");
    SerialDialog serial(nullptr, settings);
    save(&serial, "dialog_155_serial");
    SampleRateDialog rate(nullptr);
    save(&rate, "dialog_174_sample_rate");
    AboutDialog about(nullptr);
    save(&about, "dialog_100_about");
    WorkbenchFileDialog files(nullptr, "이미지 파일", QDir::currentPath(),
                              "PCX 파일 (*.pcx)|*.pcx|BMP 파일 (*.bmp)|*.bmp||", true);
    save(&files, "dialog_134_files");
    SameNameDialog same(nullptr, QDir::currentPath() + "/picture.yxg", kSameNameOverwrite | kSameNameCancel);
    save(&same, "dialog_148_same_name");
    Workbench wb;
    CardImageDialog card_image(nullptr, wb);
    save(&card_image, "dialog_173_card_image");
    // The tag data is filled in by hand, so the dialog can be drawn without an MP3 file on disk.
    yx::sound::Mp3Info mp3;
    mp3.valid = 1;
    mp3.total_bytes = 480000;
    mp3.layer = 2;
    mp3.bit_rate = 128;
    mp3.sample_rate = 44100;
    mp3.stereo = 1;
    mp3.tag_present = 1;
    std::snprintf(mp3.title, sizeof mp3.title, "Sample");
    std::snprintf(mp3.artist, sizeof mp3.artist, "YX40");
    Mp3InfoDialog mp3_info(nullptr, QDir::currentPath() + "/sample.mp3", mp3);
    save(&mp3_info, "dialog_mp3_info");
    QWidget owner;
    ProgressDialog progress(&owner);
    progress.set_range(0, 100);
    progress.set_pos(40);
    save(&progress, "dialog_104_progress");
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before QApplication exists, so the help text also prints where no display platform
    // can be started.
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("usage: assetbench_render OUTDIR [PICTURE.bmp|PICTURE.pcx]\n"
                    "Renders every utility view and dialog of the workbench to PNG files in\n"
                    "OUTDIR, for review (QT_QPA_PLATFORM=offscreen runs it without a display).\n");
        return 0;
    }
    QApplication app(argc, argv);
    // Checked after QApplication is built, because its constructor removes the options Qt knows
    // from argc and argv: "-platform offscreen OUT" leaves just OUT.
    if (argc < 2) {
        std::fprintf(stderr, "usage: assetbench_render OUTDIR [PICTURE]\n");
        return 2;
    }
    yx::desktop::prepare_application(app);
    out_dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out_dir);
    // Made absolute because the handler splits it into folder and file name; without a picture the
    // string stays empty.
    quiet_prompts(argc > 2 ? QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath() : QString());
    render_views(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    render_dialogs();
    return failures ? 1 : 0;
}
