// Turning a device-loopback buffer into a chunk: each accepted sample format
// to signed 16-bit, only the first `kept` channels of each frame, and a
// linear gain ramp from the last applied gain to the target across the buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/capture.hpp"

namespace vl {

// The six formats device loopback accepts: i16, i32, u8, u16, f32, f64.
bool loopback_format_accepted(SampleFormat format);

// Appends to `out` (cleared first) the buffer's whole frames as s16le, kept
// channels only. At exactly unity (target and last both 1) samples are
// converted directly; otherwise frame k of n is scaled by
// last + k * (target - last) / n, and `last` becomes `target`.
// False for a format that is not accepted.
bool convert_loopback_buffer(SampleFormat format, std::span<const std::uint8_t> in, std::uint16_t device_channels,
                             std::uint16_t kept, float target, float& last, std::string& out);

}  // namespace vl
