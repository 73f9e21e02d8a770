#include "actions/media_key.hpp"

#include <fmt/format.h>

namespace vl {

std::optional<NamedKey> media_key_for(std::string_view action) {
    struct Entry {
        std::string_view action;
        NamedKey key;
    };
    static constexpr Entry kMediaKeys[] = {
        {"play_pause", NamedKey::MediaPlayPause}, {"volume_up", NamedKey::VolumeUp},
        {"volume_down", NamedKey::VolumeDown},    {"mute", NamedKey::VolumeMute},
        {"next", NamedKey::MediaNextTrack},       {"prev", NamedKey::MediaPrevTrack},
    };
    for (const auto& entry : kMediaKeys) {
        if (entry.action == action) return entry.key;
    }
    return std::nullopt;
}

ActionResult press_media_key(InputState& state, std::string_view action) {
    auto key = media_key_for(action);
    if (!key) return std::unexpected(fmt::format("Unsupported media key: {}", action));
    return with_input_context(state, [&](InputContext& context) -> ActionResult {
        if (auto clicked = context.click(*key); !clicked) {
            return std::unexpected(fmt::format("Media key failed: {}", clicked.error()));
        }
        return {};
    });
}

}  // namespace vl
