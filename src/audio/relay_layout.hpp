// Whether a layout document asks for the audio relay.
#pragma once

#include "util/json.hpp"

namespace vl {

// True when any object at any depth has "buttonKind" equal to the string
// "relay" exactly (case-sensitive). Arrays and objects are walked, other
// values are not buttons.
bool layout_has_relay_button(const Json& layout);

}  // namespace vl
