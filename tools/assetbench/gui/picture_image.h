// Pictures of the readers as Qt images, for previews: 8-bit rows through
// their display palette, 24-bit rows (blue, green, red) as they are.
#pragma once

#include <QImage>
#include <vector>

#include "image/bmp_image.h"
#include "image/frame_export.h"

class QPainter;
class QRect;

namespace ab::gui {

QImage picture_image(const yx::PixelRows& rows, const std::vector<yx::Rgb>& palette, bool bgr24);

// The image utility's placement: a picture smaller than the area in a
// direction keeps its size there and is centred; a larger one is squeezed
// to the area in that direction.
QRect fit_centred(const QSize& picture, const QRect& area);

}  // namespace ab::gui
