// The preview area of the image and GXF utilities: paints one picture of
// the readers through its display palette.
#pragma once

#include <QImage>
#include <QWidget>

namespace ab::gui {

class PicturePreview : public QWidget {
    Q_OBJECT
public:
    // stretch: fill the area (GXF icon); otherwise keep sizes that fit and
    // squeeze larger ones (image utility).
    PicturePreview(QWidget* parent, bool stretch);
    void set_image(const QImage& image);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
    bool stretch_;
};

}  // namespace ab::gui
