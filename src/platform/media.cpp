#include "platform/media.hpp"

namespace vl {
namespace {

class UnavailableMedia final : public MediaSessionPort {
public:
    std::optional<MediaProperties> current_session() override { return std::nullopt; }
    bool control_current_session(MediaCommand) override { return false; }
};

}  // namespace

std::optional<MediaCommand> media_command_for(std::string_view action) {
    if (action == "play_pause") return MediaCommand::play_pause;
    if (action == "next") return MediaCommand::next;
    if (action == "prev") return MediaCommand::prev;
    return std::nullopt;
}

std::unique_ptr<MediaSessionPort> MediaSessionPort::unavailable() { return std::make_unique<UnavailableMedia>(); }

}  // namespace vl
