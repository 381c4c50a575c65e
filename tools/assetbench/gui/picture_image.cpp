/*
 * Converts bottom-up pixel rows into a top-down QImage, either indexed with a colour table or as
 * 24-bit RGB, and works out where a picture sits inside an area.
 */
#include "gui/picture_image.h"

#include <QRect>

namespace ab::gui {

QImage picture_image(const yx::PixelRows& rows, const std::vector<yx::Rgb>& palette, bool bgr24) {
    if (!rows.data || rows.width <= 0 || rows.height <= 0) return {};
    QImage image(rows.width, rows.height, bgr24 ? QImage::Format_RGB888 : QImage::Format_Indexed8);
    if (!bgr24) {
        // All 256 entries start black, so a pixel index beyond a short palette still has a colour.
        QList<QRgb> table(256, qRgb(0, 0, 0));
        for (std::size_t i = 0; i < palette.size() && i < 256; ++i)
            table[static_cast<int>(i)] = qRgb(palette[i].r, palette[i].g, palette[i].b);
        image.setColorTable(table);
    }
    for (int y = 0; y < rows.height; ++y) {
        // Rows are held bottom row first.
        const std::uint8_t* src = rows.data + static_cast<std::size_t>(rows.height - 1 - y) * rows.stride;
        // The target is fetched per row because QImage pads its scan lines to a 32-bit boundary.
        std::uint8_t* dst = image.scanLine(y);
        if (!bgr24) {
            std::copy(src, src + rows.width, dst);
            continue;
        }
        // Swaps the first and third byte, since Format_RGB888 stores red first.
        for (int x = 0; x < rows.width; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return image;
}

QRect fit_centred(const QSize& picture, const QRect& area) {
    // A 100x50 picture in a 60x80 area at (0, 0) gives w = 60 and h = 50, placed at (0, 15).
    int w = picture.width() < area.width() ? picture.width() : area.width();
    int h = picture.height() < area.height() ? picture.height() : area.height();
    return QRect(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
}

}  // namespace ab::gui
