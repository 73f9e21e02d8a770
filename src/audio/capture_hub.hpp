// The capture hub: one capture of the PC's sound shared by every relay
// session. The first subscription starts the capture thread, further ones
// join it, and the last release stops it. A generation number keeps late
// calls of an old capture from touching a newer one.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "audio/capture_state.hpp"

namespace vl {

struct CaptureSubscription {
    ChunkReceiver receiver;
    std::uint64_t generation = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
};

// Subscribes to the running capture or starts one; `waker` is the
// receiver's. Blocks while a new thread starts (seconds at most, bounded by
// the state's start timeout): run it on the blocking pool. The error is a
// "<key>|<detail>" text.
std::expected<CaptureSubscription, std::string> start_capture_hub(CaptureState& state, ChunkWaker waker);

// A session lets go of its subscription. Never waits for a start in progress.
void release_capture_hub(CaptureState& state, std::uint64_t generation);

// The capture thread of `generation` has ended.
void clear_capture_hub(CaptureState& state, std::uint64_t generation);

}  // namespace vl
