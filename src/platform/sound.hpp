// The sound-playback port: a sound file opened under an alias, played to its
// end, closed. Every call blocks; each sound is driven from a thread of its
// own. Results are error codes, 0 for success, stable for each kind of
// failure (the backend's header lists them).
// Backends: sim/sim_sound (recorded commands, scripted failures) and
// linux/gst_sound (GStreamer, the default audio sink).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vl {

// The code of an open when there is no player at all.
inline constexpr std::uint32_t kNoSoundPlayer = 1;

class SoundPort {
public:
    virtual ~SoundPort() = default;

    // Opens the file under the alias, ready to play.
    virtual std::uint32_t open(const std::string& alias, const std::string& path) = 0;
    // Plays the alias's sound to its end.
    virtual std::uint32_t play_wait(const std::string& alias) = 0;
    // Releases the alias.
    virtual std::uint32_t close(const std::string& alias) = 0;

    // No player at all: every call answers kNoSoundPlayer.
    static std::unique_ptr<SoundPort> unavailable();
};

}  // namespace vl
