/*
 * Offers the speed and line of the serial link and keeps the choice in the "etc" part of the
 * settings. The constructor fills both boxes, then selects what is stored; a stored device path is
 * shown in place of the port. Nothing is written until press_ok, which turns the boxes back into
 * the values baudrate, port and device.
 */
#include "gui/serial_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

#include "gui/dialog_buttons.h"
#include "gui/workbench.h"
#include "serial/link_settings.h"
#include "serial/serial_devices.h"
#include "serial/tty_line.h"

namespace ab::gui {

namespace {

// The stored value as a whole decimal number, or -1. Only looked up: a
// missing value is not filled in (the settings store would put the working
// folder there, which the serial link cannot use).
int stored_number(const yx::SettingsStore& s, const char* value) {
    bool ok = false;
    // An empty text, or one such as "COM2", fails toInt and gives -1, which no port entry carries
    // as its data.
    int n = QString::fromStdString(s.lookup("etc", value).value_or("")).trimmed().toInt(&ok);
    return ok ? n : -1;
}

}  // namespace

SerialDialog::SerialDialog(QWidget* parent, const yx::SettingsStore& settings)
    : SerialDialog(parent, settings, yx::serial::list_serial_devices()) {}

SerialDialog::SerialDialog(QWidget* parent, const yx::SettingsStore& settings, const std::vector<std::string>& devices)
    : QDialog(parent), settings_(settings) {
    setObjectName("ctl155");
    setWindowTitle("시리얼 통신 환경 설정");
    auto* form = new QFormLayout(this);
    speeds_ = new QComboBox(this);
    speeds_->setObjectName("ctl1045");
    for (int s : yx::serial::kBaudRates) speeds_->addItem(QString::number(s), s);
    ports_ = new QComboBox(this);
    ports_->setObjectName("ctl1046");
    ports_->setEditable(true);
    // A path confirmed with Enter stays in the edit field and does not become an entry of the
    // list.
    ports_->setInsertPolicy(QComboBox::NoInsert);
    ports_->addItem("COM1", 1);
    ports_->addItem("COM2", 2);
    for (const std::string& d : devices) ports_->addItem(QString::fromStdString(d), 0);
    form->addRow("Baudrate", speeds_);
    form->addRow("COM port", ports_);
    DialogButtons buttons = dialog_buttons(this);
    form->addRow(buttons.box);
    connect(buttons.ok, &QPushButton::clicked, this, &SerialDialog::press_ok);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Unknown values are repaired to 2400 and COM1; a stored device path
    // is shown as it is.
    int speed = speeds_->findData(stored_number(settings_, "baudrate"));
    speeds_->setCurrentIndex(speed < 0 ? 0 : speed);
    int port = ports_->findData(stored_number(settings_, "port"));
    ports_->setCurrentIndex(port < 0 ? 0 : port);
    const std::string device = settings_.lookup("etc", "device").value_or("");
    // On an editable box this replaces the text without moving the index, so press_ok must read
    // currentText, not currentData, for the line.
    if (!device.empty()) ports_->setCurrentText(QString::fromStdString(device));
}

void SerialDialog::press_ok() {
    settings_.write("etc", "baudrate", std::to_string(speeds_->currentData().toInt()));
    const QString line = ports_->currentText().trimmed();
    if (line == "COM1" || line == "COM2" || line.isEmpty()) {
        settings_.write("etc", "port", line == "COM2" ? "2" : "1");
        // Emptied so that an earlier device path does not hide COM1 or COM2 at the next opening.
        settings_.write("etc", "device", "");
    } else {
        // Beside a device path a stored port of 2 is kept and anything else becomes 1: with port
        // "7" stored and "/dev/ttyS4" typed, port is "1" and device "/dev/ttyS4".
        const int port = stored_number(settings_, "port");
        settings_.write("etc", "port", port == 2 ? "2" : "1");
        settings_.write("etc", "device", line.toStdString());
    }
    accept();
}

}  // namespace ab::gui
