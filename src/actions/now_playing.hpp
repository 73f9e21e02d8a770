// Now playing: while audio is streamed, what the PC's current media session
// plays goes to every pad as "now_playing", polled every 1.5 s and sent on a
// change, on request (with the picture) and otherwise every tenth poll.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "platform/media.hpp"
#include "platform/wake_signal.hpp"
#include "util/json.hpp"

namespace vl {

struct App;

// Process-wide: the artwork request flag and the feed's wake-up.
struct NowPlayingSignals {
    explicit NowPlayingSignals(boost::asio::any_io_executor executor) : wake(std::move(executor)) {}

    std::atomic<bool> artwork_requested{false};
    WakeSignal wake;
};

// Sets the artwork request flag, then wakes the feed. Any thread; returns at once.
void request_now_playing_refresh(NowPlayingSignals& signals);

// The current session's state; none without a session or when its title is blank.
std::optional<MediaProperties> query_now_playing(MediaSessionPort& port);

// 16 lower-case hexadecimal digits: SipHash-1-3 with both keys 0 over the
// byte count (8 bytes, little-endian) followed by the bytes. Pure.
std::string artwork_id(std::span<const std::uint8_t> artwork);

// {album, artist, playing, title}, with artworkId when the state has a
// picture and artwork (Base64) only when `with_artwork`. Pure.
Json now_playing_payload(const MediaProperties& state, bool with_artwork);

// One "now_playing" to send.
struct NowPlayingMessage {
    Json payload;
    bool artwork_changed = false;  // a first send, or a new picture
};

// The feed's change and heartbeat rules over a sequence of polls. Pure.
class NowPlayingRules {
public:
    // One poll of `state` (the empty state for nothing playing); `force`: a
    // refresh was asked for. The message to send, or none.
    std::optional<NowPlayingMessage> poll(const MediaProperties& state, bool force);
    // Polling paused for lack of listeners: the next poll sends.
    void forget() { last_sent_.reset(); }

private:
    std::optional<MediaProperties> last_sent_;
    std::uint32_t polls_ = 0;
};

// Polls every 1.5 s or on a wake-up while `subscribers` (the relay
// sessions using the capture) is not 0; never returns.
boost::asio::awaitable<void> now_playing_task(App& app, std::function<std::uint64_t()> subscribers);

}  // namespace vl
