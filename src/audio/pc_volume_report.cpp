#include "audio/pc_volume_report.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <exception>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/app.hpp"
#include "link/link_state.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

constexpr std::chrono::milliseconds kTick{700};
// An unchanged volume is sent again on this tick.
constexpr std::uint32_t kRepeatTick = 6;
constexpr double kMaxPadVolume = 3.0;

}  // namespace

std::optional<PcVolume> pc_volume_snapshot(const EndpointVolumeCells& cells) {
    auto volume = cells.volume();
    if (!volume) return std::nullopt;
    return PcVolume{*volume, cells.PC_MUTED.load()};
}

bool PcVolumeRules::tick(PcVolume now) {
    ++ticks_;
    // Exact comparison of the bits: any change counts.
    bool changed = !last_sent_ || last_sent_->muted != now.muted ||
                   std::bit_cast<std::uint32_t>(last_sent_->volume) != std::bit_cast<std::uint32_t>(now.volume);
    if (!changed && ticks_ < kRepeatTick) return false;
    last_sent_ = now;
    ticks_ = 0;
    return true;
}

Json pc_volume_payload(PcVolume volume) {
    return Json{{"muted", volume.muted}, {"volume", static_cast<double>(volume.volume)}};
}

Json set_audio_output_payload(std::string client_id, std::string output_id) {
    return Json{{"clientId", std::move(client_id)}, {"outputId", std::move(output_id)}};
}

Json set_audio_volume_payload(std::string client_id, std::optional<double> volume, std::optional<bool> sync,
                              std::optional<bool> boost) {
    Json payload{{"clientId", std::move(client_id)}};
    if (sync) payload["sync"] = *sync;
    if (volume) payload["volume"] = std::clamp(*volume, 0.0, kMaxPadVolume);
    if (boost) payload["boost"] = *boost;
    return payload;
}

asio::awaitable<void> audio_stats_task(App& app, const EndpointVolumeCells& cells,
                                       std::function<std::uint64_t()> subscribers) {
    PcVolumeRules rules;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    while (true) {
        timer.expires_after(kTick);
        co_await timer.async_wait(asio::use_awaitable);
        if (subscribers() == 0) {
            rules.forget();
            continue;
        }
        std::optional<PcVolume> now;
        try {
            now = co_await run_blocking(app.runtime.blocking_pool(), [&cells] { return pc_volume_snapshot(cells); });
        } catch (const std::exception&) {
            continue;
        }
        if (!now || !rules.tick(*now)) continue;
        co_await app.link->WS_HUB.broadcast_message("pc_volume", pc_volume_payload(*now));
    }
}

}  // namespace vl
