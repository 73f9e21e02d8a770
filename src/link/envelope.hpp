// The envelope of every message between the companion and a pad: one JSON
// object {"type":…,"payload":…} in one text frame, in both directions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/json.hpp"

namespace vl {

struct WSMessage {
    std::string type;
    // An absent payload and a JSON null are the same thing.
    std::optional<Json> payload;
};

// Nesting allowed in a pad's frame, the envelope itself counting as the first level.
inline constexpr std::size_t kEnvelopeMaxDepth = 127;

// The written form: compact, "type" first, an absent payload written as null,
// the payload as the caller built it (maps with sorted keys, records in field
// order). Invalid UTF-8 in a text becomes U+FFFD, so writing cannot fail.
std::string encode_ws_message(std::string_view type, const Json& payload = nullptr);
std::string encode_ws_message(std::string_view type, const OrderedJson& payload);

// The strict reader for a pad's frame: an object with a string "type" and an
// optional "payload" (other keys ignored, a repeated "type" or "payload"
// refused), or the array [type, payload]. nullopt for anything else.
std::optional<WSMessage> read_ws_message(std::string_view text);

}  // namespace vl
