#pragma once

#include "context/app_context.hpp"

namespace vl {

// The 32 × 32 RGBA window and tray icon, drawn in code: a rounded violet
// square with a white "V".
RgbaImage default_window_icon();

}  // namespace vl
