// Card utility (153) with option menu 154: a list of PC files to send to a
// card, the card's directory tree, and format, directory and transfer
// commands on the medium chosen at start: the card in a console over the
// serial link, or a virtual card image through the workbench storage
// stack.
#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "card/card_paths.h"
#include "card/card_tree.h"
#include "card/virtual_card.h"
#include "gui/serial_wait.h"
#include "gui/utility_view.h"
#include "serial/card_protocol.h"
#include "serial/serial_link.h"

class QAction;
class QLineEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ab::gui {

struct TransferItem {
    int number = 0;
    std::string path;  // full PC path
    std::uint64_t size = 0;
    yx::serial::ItemState state = yx::serial::ItemState::Ready;
};

class CardUtilView : public UtilityView {
    Q_OBJECT
public:
    CardUtilView(Workbench& wb, QWidget* parent);
    ~CardUtilView() override;

    void first_showing() override;
    bool open_paths(const QStringList& paths) override;
    bool takes_path(const QString& path) const override;
    void fill_option_menu(QMenu* menu) override;

    // Commands of menu 154.
    void format_card();
    void show_tree();
    void create_dir();
    void remove_dir();
    void new_job();
    void add_files();
    void start_transfer();
    void new_image();
    void open_image();
    // The image label: which virtual card image is loaded.
    void show_loaded_image();

    const std::vector<TransferItem>& items() const { return items_; }
    const yx::card::CardTree& card_tree() const { return tree_; }
    bool busy() const override { return busy_ > 0; }
    bool has_work() const override { return !items_.empty(); }
    // Ends a running card-mode request as the Cancel button does.
    void cancel_request() override;
    bool link_open() const { return link_.opened(); }
    bool image_loaded() const { return card_.loaded(); }
    QAction* action(int number) const;
    // The Cancel button beside the progress bar; pressed, it ends a
    // running card-mode request (a transfer after the current piece).
    QPushButton* cancel_button() const { return cancel_; }

private:
    class Busy;

    void open_link();
    bool link_ready();
    bool image_ready();
    bool path_accepted(const yx::card::PathCheck& p);
    void tell(const yx::serial::Outcome& o, bool error_icon = false);
    using SerialRequest = std::function<yx::serial::Outcome(CancellableLink&)>;
    // True when the request ran and succeeded.
    bool on_medium(const SerialRequest& serial, const std::function<yx::serial::Outcome()>& image);
    LinkResult on_link(const SerialRequest& request, bool shows_progress);
    void cancelled(const char* what);
    void rebuild_list();
    void set_state(std::size_t item, yx::serial::ItemState state);
    void insert_path(const std::string& path);
    void refresh_tree(const std::string& path, bool removed);
    void on_tree_selection();
    std::vector<yx::serial::TransferFile> transfer_files() const;

    yx::serial::CSerialLink link_;
    int port_ = 1;
    int busy_ = 0;
    std::int64_t listens_at_ = 0;  // link clock: the console listens again
    std::vector<TransferItem> items_;
    int next_number_ = 0;
    yx::card::CardTree tree_;
    std::vector<QTreeWidgetItem*> tree_items_;
    bool tree_live_ = true;  // selecting a node fills the path edit
    yx::card::VirtualCard card_;

    QTreeWidget* tree_view_;
    QLineEdit* path_;
    QTreeWidget* list_;
    QProgressBar* progress_;
    QLabel* image_label_;
    QPushButton* cancel_;
    QPointer<QMenu> options_;
    std::map<int, QAction*> actions_;
};

}  // namespace ab::gui
