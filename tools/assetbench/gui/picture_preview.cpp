/*
 * Paints a background and a one-pixel frame, then the current image inside it, stretched or
 * centred as chosen at construction; set_image schedules the repaint.
 */
#include "gui/picture_preview.h"

#include <QPainter>

#include "gui/picture_image.h"

namespace ab::gui {

PicturePreview::PicturePreview(QWidget* parent, bool stretch) : QWidget(parent), stretch_(stretch) {
    setMinimumSize(64, 64);
}

void PicturePreview::set_image(const QImage& image) {
    image_ = image;
    update();
}

void PicturePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().dark().color());
    // The outline falls one pixel past the rectangle's width and height, hence the adjustment.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (image_.isNull()) return;
    QRect area = rect().adjusted(1, 1, -1, -1);
    p.drawImage(stretch_ ? area : fit_centred(image_.size(), area), image_);
}

}  // namespace ab::gui
