// The body of the "vl-audio-capture" thread: process loopback when the sound
// system offers it, else device loopback of the default output. Reports its
// format or an error once, streams normalised chunks until stopped or
// failed, and reads the master volume into the volume cells as it goes.
#pragma once

#include "audio/capture_state.hpp"

namespace vl {

void run_capture_thread(CaptureState& state, CaptureThreadArgs args);

}  // namespace vl
