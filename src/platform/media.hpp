// The media-session port: what the PC's media players report, and their
// play/pause, next and previous commands.
//
// The current session is the player that is playing, else the one whose
// state changed last, else none. Its calls block (they talk to the players):
// callers run them on the blocking pool.
// Backends: sim/sim_media (scripted sessions) and linux/mpris_media (MPRIS
// players on the D-Bus session bus).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// The largest cover picture a session may report, in bytes.
inline constexpr std::size_t kMaxArtworkBytes = 409'600;

// What the current session reports.
struct MediaProperties {
    std::string title;
    std::string artist;  // several artists joined with ", "
    std::string album;
    bool playing = false;
    // The cover picture: an image of 1 to kMaxArtworkBytes bytes, or none.
    std::optional<std::vector<std::uint8_t>> artwork;
};

enum class MediaCommand { play_pause, next, prev };

// "play_pause", "next", "prev" (exact); other actions have no session command.
std::optional<MediaCommand> media_command_for(std::string_view action);

class MediaSessionPort {
public:
    virtual ~MediaSessionPort() = default;

    // The current session's properties; none without a current session.
    virtual std::optional<MediaProperties> current_session() = 0;
    // Asks the current session's player to carry out `command`: false when
    // there is no session, the player says it cannot, or the call fails.
    virtual bool control_current_session(MediaCommand command) = 0;

    // No media sessions can be reached: queries give nothing, commands fail.
    static std::unique_ptr<MediaSessionPort> unavailable();
};

// The start-up choice: the simulated port when VELMORA_SIM asks for "media"
// (knobs from VELMORA_SIM_MEDIA), else the session bus's players, also when
// the bus appears only later (without one, queries give nothing and commands
// fail, as with the unavailable port).

}  // namespace vl
