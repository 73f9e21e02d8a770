// A pad's frame through the envelope reader; what it accepts writes again
// and reads back as the same message.
#include "fuzz_target.hpp"
#include "link/envelope.hpp"

VELMORA_FUZZ_TARGET(envelope) {
    auto message = vl::read_ws_message(bytes);
    if (!message) return;
    vl::Json payload = message->payload.value_or(nullptr);
    auto again = vl::read_ws_message(vl::encode_ws_message(message->type, payload));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->type == message->type);
    FUZZ_CHECK(again->payload.value_or(nullptr) == payload);
}
