// The mark that every program the companion starts carries, and passes on to
// its own children: a sound-server client property in PULSE_PROP, which
// libpulse clients (and PipeWire's Pulse server) attach to their streams.
// Capture leaves marked streams out, also those of a program that outlived
// the shell that started it (its parent is then init, so the process tree no
// longer shows it as ours).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vl {

inline constexpr std::string_view kChildMarkProperty = "velmora.companion.child";
inline constexpr std::string_view kChildMarkValue = "1";

// PULSE_PROP with the mark added to what it held (`current`, or none). Pure.
std::string marked_pulse_prop(const char* current);

// This process's environment with the mark added, as "NAME=value" texts.
std::vector<std::string> marked_child_environment();

}  // namespace vl
