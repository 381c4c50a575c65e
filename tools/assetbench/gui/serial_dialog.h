// Serial settings dialog (155): speed and port of the serial link.
#pragma once

#include <QDialog>

#include "settings/settings_store.h"

class QComboBox;

namespace ab::gui {

class SerialDialog : public QDialog {
    Q_OBJECT
public:
    SerialDialog(QWidget* parent, const yx::SettingsStore& settings);
    QComboBox* speeds() const { return speeds_; }
    QComboBox* ports() const { return ports_; }
    // OK: stores both as decimal text.
    void press_ok();

private:
    const yx::SettingsStore& settings_;
    QComboBox* speeds_;
    QComboBox* ports_;
};

}  // namespace ab::gui
