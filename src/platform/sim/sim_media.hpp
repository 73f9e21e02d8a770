// The simulated media sessions: one scripted player, set by
// VELMORA_SIM_MEDIA ("titles=Track 1,Track 2;artist=…;album=…;playing=1;
// art=;control=1"). `titles` is the player's list of tracks (empty: there is
// no session at all); next and prev move through it, play/pause toggles
// `playing`. `art` is a file: URL (or a data: URL without ";", which would
// end the knob), checked as a real player's would be. With control=0 the player refuses every command. Each command
// is logged as "[media] simulated <command>" and recorded.
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media.hpp"

namespace vl {

struct SimMediaOptions {
    std::vector<std::string> titles = {"Track 1", "Track 2", "Track 3"};
    std::string artist = "Simulated Artist";
    std::string album = "Simulated Album";
    bool playing = true;
    std::string art;
    bool control = true;
};

class SimMedia final : public MediaSessionPort {
public:
    using Options = SimMediaOptions;

    static std::expected<Options, std::string> options_from_knobs(std::string_view knobs);
    // Options from VELMORA_SIM_MEDIA; malformed knobs are logged and the defaults used.
    static std::unique_ptr<SimMedia> from_environment();

    explicit SimMedia(Options options = {}) : options_(std::move(options)) {}

    std::optional<MediaProperties> current_session() override;
    bool control_current_session(MediaCommand command) override;

    // Every command asked for so far, in order, refused ones included.
    std::vector<MediaCommand> commands() const;

private:
    mutable std::mutex mutex_;
    Options options_;
    std::size_t track_ = 0;
    std::vector<MediaCommand> commands_;
};

}  // namespace vl
