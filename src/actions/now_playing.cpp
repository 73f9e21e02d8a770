#include "actions/now_playing.hpp"

#include <chrono>
#include <exception>
#include <vector>

#include <fmt/format.h>

#include "actions/action_state.hpp"
#include "core/app.hpp"
#include "link/link_state.hpp"
#include "platform/ports.hpp"
#include "platform/runtime.hpp"
#include "util/base64.hpp"
#include "util/log.hpp"
#include "util/siphash.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr std::chrono::milliseconds kPollInterval{1500};
// An unchanged state is sent again on this poll.
constexpr std::uint32_t kHeartbeatPoll = 10;

bool same_state(const MediaProperties& a, const MediaProperties& b) {
    return a.title == b.title && a.artist == b.artist && a.album == b.album && a.playing == b.playing &&
           a.artwork == b.artwork;
}

}  // namespace

void request_now_playing_refresh(NowPlayingSignals& signals) {
    signals.artwork_requested.store(true);
    signals.wake.wake();
}

std::optional<MediaProperties> query_now_playing(MediaSessionPort& port) {
    auto state = port.current_session();
    if (!state || trim(state->title).empty()) return std::nullopt;
    return state;
}

std::string artwork_id(std::span<const std::uint8_t> artwork) {
    std::vector<std::uint8_t> message;
    message.reserve(8 + artwork.size());
    std::uint64_t count = artwork.size();
    for (int i = 0; i < 8; ++i) message.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
    message.insert(message.end(), artwork.begin(), artwork.end());
    return fmt::format("{:016x}", siphash13(0, 0, message));
}

Json now_playing_payload(const MediaProperties& state, bool with_artwork) {
    Json payload{{"title", state.title}, {"artist", state.artist}, {"album", state.album}, {"playing", state.playing}};
    if (state.artwork) {
        payload["artworkId"] = artwork_id(*state.artwork);
        if (with_artwork) payload["artwork"] = base64_encode(*state.artwork);
    }
    return payload;
}

std::optional<NowPlayingMessage> NowPlayingRules::poll(const MediaProperties& state, bool force) {
    ++polls_;
    if (last_sent_ && same_state(*last_sent_, state) && polls_ < kHeartbeatPoll && !force) return std::nullopt;
    bool artwork_changed = !last_sent_ || last_sent_->artwork != state.artwork;
    polls_ = 0;
    last_sent_ = state;
    return NowPlayingMessage{now_playing_payload(state, force || artwork_changed), artwork_changed};
}

asio::awaitable<void> now_playing_task(App& app, std::function<std::uint64_t()> subscribers) {
    NowPlayingSignals& signals = app.actions->now_playing;
    MediaSessionPort& port = *app.ports.media;
    NowPlayingRules rules;
    while (true) {
        co_await signals.wake.wait_for(kPollInterval);
        const bool force = signals.artwork_requested.exchange(false);
        if (subscribers() == 0) {
            rules.forget();
            continue;
        }
        std::optional<MediaProperties> state;
        try {
            state = co_await run_blocking(app.runtime.blocking_pool(), [&port] { return query_now_playing(port); });
        } catch (const std::exception&) {
            continue;  // a lost query: poll again next time
        }
        auto message = rules.poll(state.value_or(MediaProperties{}), force);
        if (!message) continue;
        if (message->artwork_changed) {
            log_line("debug", "media", fmt::format("now playing changed (artwork: {})", state && state->artwork));
        }
        co_await app.link->WS_HUB.broadcast_message("now_playing", std::move(message->payload));
    }
}

}  // namespace vl
