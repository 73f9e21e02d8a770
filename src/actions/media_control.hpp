// A pad's "media_control": play/pause, next or previous through the current
// media session, and the matching media key when the session cannot.
#pragma once

#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "actions/action_result.hpp"
#include "actions/input_context.hpp"
#include "platform/media.hpp"

namespace vl {

struct App;

// The session's own command for "play_pause", "next" and "prev"; for any
// other action, no session, or a session that cannot, the media key of
// `action` (which fails with "Unsupported media key: …" for an unknown one).
// Blocking.
ActionResult control_media_session(MediaSessionPort& port, InputState& input, std::string_view action);

// Runs the control on the blocking pool and logs its outcome; 400 ms later
// wakes the now-playing feed, so a new state reaches the pads at once.
boost::asio::awaitable<void> media_control_task(App& app, std::string action);

}  // namespace vl
