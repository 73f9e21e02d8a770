// The console log: one line per message on standard error, "[category] message".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vl {

// Messages carry text from devices and files, so each is written as one line:
// control characters are escaped ("\n", "\x1b") and a message is cut to
// kLogMessageMaxCodePoints code points, marked by a trailing "…".
constexpr std::size_t kLogMessageMaxCodePoints = 512;

// The message as log_line writes it.
std::string one_log_line_text(std::string_view message);

// Levels "debug", "info", "warn", "error"; exactly "debug" is dropped and the
// level is never printed. Safe from any thread; never fails.
void log_line(std::string_view level, std::string_view category, std::string message);

// The action runner's line, which carries no category.
void log_plain_line(std::string message);

}  // namespace vl
