#pragma once

#include <expected>
#include <string>

namespace vl {

struct App;
struct WsListener;

// The setup hook: runs once on the main thread before events are delivered.
// An error ends start-up. `pad_listener` is the pad port that the start-up
// bound; the WebSocket server task, the first one started, takes it over.
std::expected<void, std::string> setup_app(App& app, WsListener pad_listener);

}  // namespace vl
