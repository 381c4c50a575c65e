// Creation dialog of a virtual card image (173): maker and model lists, a
// confirmation, a save dialog in the remembered folder, then a new erased
// image of that chip. It does not load the image.
#pragma once

#include <QDialog>

#include "gui/workbench.h"

class QComboBox;

namespace ab::gui {

class CardImageDialog : public QDialog {
    Q_OBJECT
public:
    CardImageDialog(QWidget* parent, Workbench& wb);
    QComboBox* makers() const { return makers_; }
    QComboBox* models() const { return models_; }
    // "생 성": true when an image was written and the dialog closed.
    bool press_create();
    const QString& created() const { return created_; }

private:
    Workbench& wb_;
    QComboBox* makers_;
    QComboBox* models_;
    QString created_;
};

}  // namespace ab::gui
