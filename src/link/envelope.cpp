#include "link/envelope.hpp"

#include <algorithm>
#include <vector>

namespace vl {
namespace {

template <class Payload>
std::string encode_with(std::string_view type, const Payload& payload) {
    std::string text = R"({"type":)";
    text += dump_compact(Json(std::string(type)));
    text += R"(,"payload":)";
    text += dump_compact(payload);
    text += '}';
    return text;
}

std::optional<Json> present(Json value) {
    if (value.is_null()) return std::nullopt;
    return value;
}

std::optional<WSMessage> from_object(Json& value) {
    auto type = value.find("type");
    if (type == value.end() || !type->is_string()) return std::nullopt;
    WSMessage message{type->get<std::string>(), std::nullopt};
    if (auto payload = value.find("payload"); payload != value.end()) message.payload = present(std::move(*payload));
    return message;
}

std::optional<WSMessage> from_array(Json& value) {
    if (value.size() != 2 || !value[0].is_string()) return std::nullopt;
    return WSMessage{value[0].get<std::string>(), present(std::move(value[1]))};
}

}  // namespace

std::string encode_ws_message(std::string_view type, const Json& payload) { return encode_with(type, payload); }

std::string encode_ws_message(std::string_view type, const OrderedJson& payload) {
    return encode_with(type, payload);
}

std::optional<WSMessage> read_ws_message(std::string_view text) {
    // The JSON reader would skip a byte-order mark; a frame is JSON text, which has none.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    // Repeats are noted rather than refused: only the envelope's own keys
    // must be unique; inside the payload the last one wins.
    bool envelope_key_repeated = false;
    const DuplicateKeyHook note_envelope_keys = [&](std::span<const JsonPathSegment> object_path, std::string_view key) {
        if (object_path.empty() && (key == "type" || key == "payload")) envelope_key_repeated = true;
    };
    auto parsed = parse_json(text, ParseOptions{.max_depth = kEnvelopeMaxDepth, .on_duplicate_key = &note_envelope_keys});
    if (!parsed) return std::nullopt;
    if (parsed->is_object()) {
        if (envelope_key_repeated) return std::nullopt;
        return from_object(*parsed);
    }
    if (parsed->is_array()) return from_array(*parsed);
    return std::nullopt;
}

}  // namespace vl
