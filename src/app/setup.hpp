#pragma once

#include <expected>
#include <string>

namespace vl {

struct App;

// The setup hook: runs once on the main thread before events are delivered.
// An error ends start-up.
std::expected<void, std::string> setup_app(App& app);

}  // namespace vl
