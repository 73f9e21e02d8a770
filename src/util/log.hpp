// The console log: one line per message on standard error, "[category] message".
#pragma once

#include <string>
#include <string_view>

namespace vl {

// Levels "debug", "info", "warn", "error"; exactly "debug" is dropped and the
// level is never printed. Safe from any thread; never fails.
void log_line(std::string_view level, std::string_view category, std::string message);

// The action runner's line, which carries no category.
void log_plain_line(std::string message);

}  // namespace vl
