// The PC-volume report and the audio commands that the dashboard sends to
// the pads. While relay sessions use the capture, the master volume and
// mute state that the capture thread last read go to every pad as
// "pc_volume", on a change and otherwise every sixth 700 ms tick (4.2 s).
// The commands are broadcast to every pad with the addressed pad's client
// id; each pad acts on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "platform/volume.hpp"
#include "util/json.hpp"

namespace vl {

struct App;

struct PcVolume {
    float volume = 0;
    bool muted = false;
};

// The cells' volume and mute state; none while no volume is known.
std::optional<PcVolume> pc_volume_snapshot(const EndpointVolumeCells& cells);

// The report's send rules over a sequence of ticks. Pure.
class PcVolumeRules {
public:
    // One tick that read `now`: whether to send it.
    bool tick(PcVolume now);
    // No listeners: the next tick with a volume sends.
    void forget() { last_sent_.reset(); }

private:
    std::optional<PcVolume> last_sent_;
    std::uint32_t ticks_ = 0;
};

// {"muted", "volume"}, the volume widened to a 64-bit number. Pure.
Json pc_volume_payload(PcVolume volume);

// {"clientId", "outputId"}. Pure.
Json set_audio_output_payload(std::string client_id, std::string output_id);

// {"clientId"} with "sync", "volume" (clamped to 0..3) and "boost" each
// only when given. Pure.
Json set_audio_volume_payload(std::string client_id, std::optional<double> volume, std::optional<bool> sync,
                              std::optional<bool> boost);

// Ticks every 700 ms; reads `cells` while `subscribers` is not 0; never returns.
boost::asio::awaitable<void> audio_stats_task(App& app, const EndpointVolumeCells& cells,
                                              std::function<std::uint64_t()> subscribers);

}  // namespace vl
