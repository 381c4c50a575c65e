// The last step shared by both readers' exports: remap the pixel rows to
// the standard palette into a new buffer and write the target.
#pragma once

#include <string>

#include "image/frame_export.h"
#include "image/palette.h"

namespace yx {

// Returns false with `error` set to the refusing text (or left empty when
// the target could not be created).
bool export_remapped(const PixelRows& source, const RemapTable& remap, const std::string& target,
                     OutputForm form, const FrameSettings& frames, Progress* progress,
                     std::string& error);

}  // namespace yx
