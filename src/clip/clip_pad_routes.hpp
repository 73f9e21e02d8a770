// The clipboard exchange's rows of the pad-message table: "clip_get",
// "clip_set" and "clip_offer", each a side task that answers the asking pad
// through its outbox.
#pragma once

#include <vector>

#include "link/pad_routes.hpp"

namespace vl {

std::vector<PadRoute> clip_pad_routes();

}  // namespace vl
