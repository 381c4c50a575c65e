/*
 * Prepares and clears the surroundings of each GUI test. SetUp makes sure the application exists,
 * creates a scratch folder, points the settings there and installs prompt hooks that record
 * requests and take answers from queues in the fixture. TearDown removes the hooks and the folder,
 * while the application stays for the whole process. The remaining helpers write input files and
 * read back the recorded messages.
 */
#include "gui_fixture.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gui/workbench_file_dialog.h"

namespace gx {

void ensure_app() {
    static QApplication* app = nullptr;
    if (app) return;
    // A platform chosen by the caller is kept. The variable must be set before QApplication is
    // constructed, as the platform plugin is loaded there.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so they must live as long as it does, hence
    // static.
    static int argc = 1;
    static char name[] = "assetbench_gui_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
}

void GuiTest::SetUp() {
    ensure_app();
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/yx_gui_XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer ending in a
    // null character.
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name.data();
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);

    using namespace ab::gui;
    Prompts& p = prompts();
    p.message = [this](QWidget*, const QString& text, const QString& caption, MsgIcon icon,
                       MsgButtons buttons) {
        messages_.push_back({text, caption, icon});
        // A message with only an OK button uses up no scripted answer, so yes_no_ holds entries
        // for real questions only.
        if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
        bool yes = !yes_no_.empty() && yes_no_.front();
        if (!yes_no_.empty()) yes_no_.pop_front();
        return yes ? MsgAnswer::Yes : MsgAnswer::No;
    };
    p.choose_medium = [this](QWidget*) { return medium_; };
    p.run_file_dialog = [this](QWidget*, WorkbenchFileDialog& d) {
        return file_dialog_ ? file_dialog_(d) : false;
    };
    // Takes the next scripted path; an empty queue gives a null string, which callers see as
    // Cancel.
    auto next = [](std::deque<QString>& q) {
        QString s = q.empty() ? QString() : q.front();
        if (!q.empty()) q.pop_front();
        return s;
    };
    p.open_file = [this, next](QWidget*, const FileRequest& r) {
        file_requests_.push_back(r);
        return next(open_files_);
    };
    p.save_file = [this, next](QWidget*, const FileRequest& r) {
        file_requests_.push_back(r);
        return next(save_files_);
    };
    p.choose_folder = [](QWidget*, const QString&, const QString&) { return QString(); };
    p.same_name = [this](QWidget*, const QString& path, int buttons) {
        same_name_asked_.emplace_back(path, buttons);
        int a = same_name_.empty() ? 3 : same_name_.front();
        if (!same_name_.empty()) same_name_.pop_front();
        return a;
    };
    p.start_helper = [this] { ++helper_starts_; };
}

void GuiTest::TearDown() {
    // The hooks hold a pointer to this fixture and must be gone before it is destroyed.
    ab::gui::reset_prompts();
    std::error_code ec;
    // dir_ is empty if SetUp could not create the folder. The error code keeps a failed removal
    // from throwing.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

void GuiTest::make_picture(const std::string& name, int width, int height, const std::string& kind) {
    std::string raw;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // At most 40 colours occur, so the picture fits a 256-colour palette without loss. At
            // x=1, y=2 the index is 13, and the bytes wrap at 256 to 236, 162 and 121.
            int i = (x * 3 + y * 5) % 40;
            raw += static_cast<char>(i * 37 + 11);
            raw += static_cast<char>(i * 91 + 3);
            raw += static_cast<char>(i * 53 + 200);
        }
    write_bytes(name + ".rgb", raw);
    std::string type = kind == "PCX24" ? "-type truecolor PCX:" : kind == "PCX" ? "-type palette PCX:"
                                                                               : "-type palette -compress none BMP3:";
    // Raw RGB data has no header, so the size and depth must be given to convert.
    std::string cmd = "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                      " -depth 8 rgb:'" + file(name + ".rgb") + "' " + type + "'" + file(name) + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::filesystem::remove(file(name + ".rgb"));
}

void GuiTest::write_bytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
}

QStringList GuiTest::shown(bool forget) {
    QStringList out;
    for (const Message& m : messages_) out << m.caption + ": " + m.text;
    if (forget) messages_.clear();
    return out;
}

void GuiTest::register_palette() {
    std::string pal;
    // Each entry is three equal bytes, 768 bytes in all.
    for (int i = 0; i < 256; ++i) pal += std::string(3, static_cast<char>(i));
    write_bytes("std.act", pal);
    yx::SettingsStore().write("etc", "paldft", file("std.act"));
}

}  // namespace gx
