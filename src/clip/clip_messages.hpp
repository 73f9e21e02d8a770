// The pad's three clipboard requests and their replies, which go to the
// asking pad alone: "clip_get" -> "clip_data" (what the PC clipboard holds),
// "clip_set" -> "clip_ack" (text onto the clipboard, or Ctrl+V), and
// "clip_offer" -> "clip_ready" (the URL an image or a file is uploaded to).
#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "clip/blob_stores.hpp"
#include "link/connection_sources.hpp"
#include "util/json.hpp"

namespace vl {

struct App;

inline constexpr std::uint64_t kImageOfferLimit = 31457280;   // 30 MiB
inline constexpr std::uint64_t kFileOfferLimit = 104857600;   // 100 MiB

// Runs one request to its reply and pushes the reply onto the outbox; a
// reply for a connection that has ended is dropped.
boost::asio::awaitable<void> handle_clip_message(App& app, std::string type, std::string from,
                                                 std::optional<Json> payload, OutboxSender outbox);

// The checks of an offer (pure): the slot to store, or the refusal.
std::expected<UploadSlot, std::string> offer_slot(const Json& payload, const std::string& from);

}  // namespace vl
