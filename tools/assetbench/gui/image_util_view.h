// Image utility (152): a list of BMP and PCX pictures, each with its frame
// settings and export name, exported to ".yxg" files or source text after
// remapping to the standard palette.
#pragma once

#include <QWidget>
#include <list>
#include <memory>

#include "gui/utility_view.h"
#include "image/bmp_image.h"
#include "image/frame_export.h"
#include "image/pcx_image.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;

namespace ab::gui {

struct ImageEntry {
    std::uint16_t number = 0;
    std::string name;  // export name
    std::string path;
    int kind = 0;      // 1 BMP, 2 PCX
    std::uint32_t file_size = 0;
    std::int16_t width = 0, height = 0;
    std::int16_t x_offset = 0, y_offset = 0;
    std::int16_t x_frames = 1, y_frames = 1, total = 1;
    std::int16_t frame_width = 0, frame_height = 0;
};

class PicturePreview;

class ImageUtilView : public UtilityView {
    Q_OBJECT
public:
    ImageUtilView(Workbench& wb, QWidget* parent);
    ~ImageUtilView() override;

    void first_showing() override;
    bool open_paths(const QStringList& paths) override;
    bool takes_path(const QString& path) const override;
    void fill_option_menu(QMenu* menu) override;

    // Commands of menu 151 and the buttons.
    void new_job();
    void set_form(yx::OutputForm form);
    void add_pictures();
    void export_selected();
    void export_all();
    void choose(int index);  // a selection in the drop-down list
    void accept_fields();
    void auto_frames();
    void show_default();
    void remove_selected();

    yx::OutputForm form() const { return form_; }
    const std::list<ImageEntry>& entries() const { return entries_; }
    bool has_work() const override { return !entries_.empty(); }
    bool has_preview() const;

private:
    bool palette_registered();
    void add_paths(const std::vector<std::string>& paths);
    void add_picture(const std::string& path, int kind);
    void refill_list();
    void clear_fields();
    ImageEntry* selected_entry();
    void show_entry(ImageEntry& e);
    void drop_preview();
    bool export_entry(const ImageEntry& e);
    void insert_sorted(const QString& name, int number);
    QLineEdit* edit(int number) const;
    QLabel* text(int number) const;

    std::list<ImageEntry> entries_;
    std::uint16_t counter_ = 0;
    yx::OutputForm form_ = yx::OutputForm::Binary;
    std::string palette_path_;
    std::unique_ptr<yx::BmpImage> bmp_preview_;
    std::unique_ptr<yx::PcxImage> pcx_preview_;

    QComboBox* list_;
    PicturePreview* preview_;
    QAction* binary_action_ = nullptr;
    QAction* text_action_ = nullptr;
};

}  // namespace ab::gui
