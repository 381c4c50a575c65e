// The workbench's medium mode, chosen once at start: a card in a console, or
// a virtual card image. Sound exports depend on it.
#pragma once

namespace yx {

enum class Medium { Card, Virtual };

}  // namespace yx
