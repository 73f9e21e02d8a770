// Media sessions on Linux: the MPRIS players (bus names
// "org.mpris.MediaPlayer2.*") on the D-Bus session bus, through sd-bus.
//
// How the media session manager's notions map onto MPRIS:
// - current session: the player whose PlaybackStatus is "Playing", else the
//   one whose state changed last (a PropertiesChanged signal of its Player
//   interface, a change of its PlaybackStatus between two queries, or its
//   first appearance), else none;
// - title, artist, album: xesam:title, xesam:artist (a list, joined with
//   ", "; a single text is taken as it is), xesam:album of Metadata;
//   playing: PlaybackStatus "Playing";
// - thumbnail: mpris:artUrl, only a file: URL of a local regular file (not
//   followed through a symbolic link) or a data: URL, holding an image of 1
//   to 409,600 bytes (media_artwork.hpp); http(s) art is never fetched;
// - TryTogglePlayPause, TrySkipNext, TrySkipPrevious: the player's
//   PlayPause, Next and Previous methods. A player that says it cannot
//   (CanPause while playing or CanPlay otherwise, CanGoNext, CanGoPrevious
//   false), a property that cannot be read, or a call that fails is the
//   false result, and the caller presses the media key instead.
// Calls wait at most 2 s for a player. Without a session bus queries give
// nothing and commands fail; a bus that goes away is dialled again at the
// next call. libsystemd is opened at the first dial; without it there is no
// session bus either.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "platform/media.hpp"
#include "platform/service_attachment.hpp"

namespace vl {

class MprisMedia final : public MediaSessionPort {
public:
    // The port, having tried the session bus once (a failure is logged). It
    // connects again on each use while the bus is missing or was lost, so a
    // session bus that appears later is used then.
    static std::unique_ptr<MprisMedia> connect();

    ~MprisMedia() override;

    std::optional<MediaProperties> current_session() override;
    bool control_current_session(MediaCommand command) override;

private:
    struct Player {
        std::string name;    // the well-known name
        std::string owner;   // its unique connection name
        std::string status;  // PlaybackStatus
    };

    MprisMedia() : attachment_("media", "no session bus", "the session bus is there now") {}
    bool ensure_connected();
    void disconnect();
    // Takes the signals received since the last call.
    void drain_signals();
    std::vector<Player> list_players();
    std::optional<Player> choose_current();
    void note_change(const std::string& owner);
    static int on_properties_changed(sd_bus_message* message, void* self, sd_bus_error* error);

    std::mutex mutex_;  // one call on the connection at a time
    ServiceAttachment attachment_;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* match_ = nullptr;
    std::uint64_t changes_ = 0;
    std::map<std::string, std::uint64_t> last_change_;  // owner → when its state last changed
    std::map<std::string, std::string> last_status_;    // owner → PlaybackStatus at the last query
};

}  // namespace vl
