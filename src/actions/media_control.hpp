// A pad's "media_control": play/pause, next or previous through the current
// media session, and the matching media key when the session cannot. And a
// "media" button, which acts as the same keys do on Windows, where the key
// itself always acts: "volume_up" and "volume_down" move the master volume
// by 2 % through the volume port and "mute" toggles its mute, each telling
// every pad "master_volume" afterwards; "play_pause", "next" and "prev" go
// to the current media session as the pads' "media_control" does, with the
// key as the fallback; any other action is pressed as its key (and fails as
// an unknown one).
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

// The master volume's step for one press of a volume key, as Windows takes it.
inline constexpr float kVolumeKeyStep = 0.02f;

enum class MediaButtonRoute { volume_step, mute_toggle, session, key };

// How a "media" button's action is carried out. Pure.
MediaButtonRoute media_button_route(std::string_view action);

// The level after one press of a volume key from `level`, within 0..1. Pure.
float stepped_volume(float level, float step);

// A "media" button other than "set_volume".
boost::asio::awaitable<ActionResult> media_button_action(App& app, std::string action);

// Runs the control on the blocking pool and logs its outcome; 400 ms later
// wakes the now-playing feed, so a new state reaches the pads at once.
boost::asio::awaitable<void> media_control_task(App& app, std::string action);

}  // namespace vl
