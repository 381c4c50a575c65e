#include "gui/serial_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

#include "gui/dialog_buttons.h"
#include "gui/workbench.h"

namespace ab::gui {

namespace {

const int kSpeeds[] = {2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

// The stored value as a whole decimal number, or -1.
int stored_number(const yx::SettingsStore& s, const char* value) {
    bool ok = false;
    int n = QString::fromStdString(s.read("etc", value)).trimmed().toInt(&ok);
    return ok ? n : -1;
}

}  // namespace

SerialDialog::SerialDialog(QWidget* parent, const yx::SettingsStore& settings)
    : QDialog(parent), settings_(settings) {
    setObjectName("ctl155");
    setWindowTitle("시리얼 통신 환경 설정");
    auto* form = new QFormLayout(this);
    speeds_ = new QComboBox(this);
    speeds_->setObjectName("ctl1045");
    for (int s : kSpeeds) speeds_->addItem(QString::number(s), s);
    ports_ = new QComboBox(this);
    ports_->setObjectName("ctl1046");
    ports_->addItem("COM1", 1);
    ports_->addItem("COM2", 2);
    form->addRow("Baudrate", speeds_);
    form->addRow("COM port", ports_);
    DialogButtons buttons = dialog_buttons(this);
    form->addRow(buttons.box);
    connect(buttons.ok, &QPushButton::clicked, this, &SerialDialog::press_ok);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Unknown values are repaired to 2400 and COM1.
    int speed = speeds_->findData(stored_number(settings_, "baudrate"));
    speeds_->setCurrentIndex(speed < 0 ? 0 : speed);
    int port = ports_->findData(stored_number(settings_, "port"));
    ports_->setCurrentIndex(port < 0 ? 0 : port);
}

void SerialDialog::press_ok() {
    settings_.write("etc", "baudrate", std::to_string(speeds_->currentData().toInt()));
    settings_.write("etc", "port", std::to_string(ports_->currentData().toInt()));
    accept();
}

}  // namespace ab::gui
