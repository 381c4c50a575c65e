// The last step shared by both readers' exports: remap the pixel rows to
// the standard palette into a new buffer and write the target.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "image/frame_export.h"
#include "image/palette.h"

namespace yx {

// Returns false with `error` set to the refusing text (or left empty when
// the target could not be created).
bool export_remapped(const PixelRows& source, const RemapTable& remap, const std::string& target,
                     OutputForm form, const FrameSettings& frames, Progress* progress,
                     std::string& error);

// The same for pictures without an 8-bit palette: each pixel becomes the
// index of the nearest standard colour to its blue, green and red bytes.
// colour_row(y) gives row y (y = 0 the bottom row): `width` pixels, `step`
// bytes apart, blue first; it stays valid until the next call.
using ColourRow = std::function<const std::uint8_t*(int y)>;
bool export_nearest(int width, int height, const ColourRow& colour_row, int step, const Palette768& standard,
                    const std::string& target, OutputForm form, const FrameSettings& frames,
                    Progress* progress, std::string& error);

}  // namespace yx
