#include "platform/sound.hpp"

#include "platform/linux/gst_sound.hpp"
#include "platform/port_selection.hpp"
#include "platform/sim/sim_sound.hpp"

namespace vl {

std::unique_ptr<SoundPort> select_sound_port() {
    return select_port<SoundPort>(
        "sound", [] { return GstSound::create_if_available(); }, [] { return SimSound::from_environment(); });
}

}  // namespace vl
