// Fixture of the workbench GUI tests: one QApplication on the offscreen
// platform, a scratch folder that also holds the settings, and prompt hooks
// that record every message and answer from a script instead of a person.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <deque>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "gui/prompts.h"

class QWidget;

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace gx {

void ensure_app();

struct Message {
    QString text;
    QString caption;
    ab::gui::MsgIcon icon;
};

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    QString qfile(const std::string& name) const { return QString::fromStdString(file(name)); }
    // Writes a picture with ImageMagick: kind "BMP3", "PCX" or "PCX24".
    void make_picture(const std::string& name, int width, int height, const std::string& kind);
    void write_bytes(const std::string& name, const std::string& bytes);
    void register_palette();  // a gray standard palette as "etc"/"paldft"
    // The messages shown so far as "caption: text"; `forget` empties the record.
    QStringList shown(bool forget = false);

    std::vector<Message> messages_;
    std::deque<bool> yes_no_;         // answers to questions (default: No)
    std::deque<int> same_name_;       // answers of dialog 148 (default: Cancel)
    std::vector<std::pair<QString, int>> same_name_asked_;
    std::deque<QString> open_files_;  // standard open dialog results
    std::deque<QString> save_files_;  // standard save dialog results
    std::vector<ab::gui::FileRequest> file_requests_;
    // Drives dialog 134 when a view opens it; returns the dialog's OK.
    std::function<bool(ab::gui::WorkbenchFileDialog&)> file_dialog_;
    int helper_starts_ = 0;
    ab::gui::MediumMode medium_ = ab::gui::MediumMode::Card;

private:
    std::string dir_;
};

}  // namespace gx
