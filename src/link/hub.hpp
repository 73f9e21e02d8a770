// WS_HUB: the broadcast hub through which any part of the program sends one
// message to every connected pad. Its slot holds a sender of the broadcast
// channel once the WebSocket server listens; until then broadcasts reach
// nobody. Broadcasts leave one at a time, in the order their callers got
// the hub (a strand serves as its asynchronous lock); a caller never waits
// for a pad.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>

#include "link/broadcast_channel.hpp"
#include "link/link_limits.hpp"
#include "util/json.hpp"

namespace vl {

// Whether a pad in standby receives this broadcast: only layouts reach it.
// Every encoded "sync_layout" contains the type exactly so written.
inline bool reaches_pad_in_standby(std::string_view encoded) {
    return encoded.find(R"("type":"sync_layout")") != std::string_view::npos;
}

class WsHub {
public:
    explicit WsHub(boost::asio::any_io_executor executor) : strand_(boost::asio::make_strand(executor)) {}

    // Stores the sender, replacing one that is there.
    boost::asio::awaitable<void> install_sender(BroadcastSender sender);

    // Encodes {type, payload} once and queues it for every subscribed pad;
    // without a sender or a subscriber the message is lost, silently.
    boost::asio::awaitable<void> broadcast_message(std::string type, Json payload);
    // "toast" with {"error", "kind"} (some senders add "buttonId").
    boost::asio::awaitable<void> broadcast_toast(Json payload);
    // A message encoded already (encode_ws_message): the same bytes for every pad.
    boost::asio::awaitable<void> broadcast_encoded(SharedText text);

private:
    boost::asio::strand<boost::asio::any_io_executor> strand_;
    std::optional<BroadcastSender> sender_;  // touched only on strand_
};

}  // namespace vl
