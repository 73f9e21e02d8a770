// The pad-message table of the whole program: the rows that the device
// link, the action engine and the clipboard exchange declare, joined.
#pragma once

#include "link/pad_context.hpp"

namespace vl {

// The dispatcher for LinkState::dispatcher.
PadDispatcher make_pad_dispatcher();

}  // namespace vl
