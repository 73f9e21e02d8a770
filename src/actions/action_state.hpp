// The action engine's process-wide state, one per App (`app.actions`): the
// input port behind INPUT_LOCK, the volume port with the last master volume
// read from it, the names of the sounds and the now-playing signals.
#pragma once

#include <functional>

#include "actions/input_context.hpp"
#include "actions/now_playing.hpp"
#include "actions/sound_playback.hpp"
#include "platform/volume.hpp"

namespace vl {

class ActionState {
public:
    ActionState(boost::asio::any_io_executor executor, InputPort& input_port, EndpointVolumePort& volume_port)
        : input(input_port), volume(volume_port), now_playing(std::move(executor)) {}
    ActionState(const ActionState&) = delete;
    ActionState& operator=(const ActionState&) = delete;

    InputState input;
    EndpointVolumePort& volume;
    // The last master volume read from the default output device.
    EndpointVolumeCells volume_cells;
    SoundAliases sound_aliases;
    NowPlayingSignals now_playing;
};

}  // namespace vl
