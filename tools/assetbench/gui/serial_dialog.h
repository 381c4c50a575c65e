// Serial settings dialog (155): speed and line of the serial link. The
// line list holds COM1 and COM2 and the serial devices of this PC, and
// takes any device path typed into it.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "settings/settings_store.h"

class QComboBox;

namespace ab::gui {

class SerialDialog : public QDialog {
    Q_OBJECT
public:
    // `devices`: the device paths to offer after COM1 and COM2.
    SerialDialog(QWidget* parent, const yx::SettingsStore& settings, const std::vector<std::string>& devices);
    // The devices this PC has.
    SerialDialog(QWidget* parent, const yx::SettingsStore& settings);
    QComboBox* speeds() const { return speeds_; }
    QComboBox* ports() const { return ports_; }
    // OK: stores the speed and the port as decimal text, and the device
    // path ("etc"/"device", empty for COM1 and COM2).
    void press_ok();

private:
    const yx::SettingsStore& settings_;
    QComboBox* speeds_;
    QComboBox* ports_;
};

}  // namespace ab::gui
