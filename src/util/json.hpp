// JSON helpers shared by every subsystem.
//
// `Json` keeps object keys sorted (maps and pass-through documents);
// `OrderedJson` keeps insertion order (records written in field order).
// Dumps never throw on invalid UTF-8: bad bytes become U+FFFD.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vl {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Compact form: no blanks, no line breaks.
std::string dump_compact(const Json& value);
std::string dump_compact(const OrderedJson& value);

// File form: one member or element per line, two blanks per level, a blank
// after each colon, no final line feed.
std::string dump_pretty(const Json& value);
std::string dump_pretty(const OrderedJson& value);

inline constexpr std::size_t kDefaultMaxDepth = 128;

// One step of the way from the root to a value: a member's key or an
// element's index.
struct JsonPathSegment {
    std::string_view key;
    std::size_t index = 0;
    bool is_index = false;
};

// Told of each repeated key with the path of the object that holds it (root
// first). The path's texts live only for the call.
using DuplicateKeyHook = std::function<void(std::span<const JsonPathSegment> object_path, std::string_view key)>;

// The JSON pointer ("/steps/0/delayMs") of `key` inside the object at `object_path`.
std::string json_pointer_text(std::span<const JsonPathSegment> object_path, std::string_view key);

struct ParseOptions {
    bool reject_duplicate_keys = true;
    std::size_t max_depth = kDefaultMaxDepth;
    // When set, duplicate keys are not errors: the last value is kept and the
    // hook hears of each repeat, for readers that refuse repeats of some keys
    // only. The reader copies no paths, so its cost stays linear in the text.
    const DuplicateKeyHook* on_duplicate_key = nullptr;
};

// Reads one JSON text. Trailing text other than white space, nesting deeper
// than `max_depth` and (unless allowed) duplicate object keys are errors.
// The error text names the problem and its byte offset.
std::expected<Json, std::string> parse_json(std::string_view text, ParseOptions options = {});
std::expected<OrderedJson, std::string> parse_ordered_json(std::string_view text,
                                                            ParseOptions options = {});

// The strict reader: duplicates refused, default depth limit.
inline std::expected<Json, std::string> parse_strict(std::string_view text) {
    return parse_json(text);
}

// A lenient reader for files that the program only reads for a few members:
// the last of duplicate keys wins, as most JSON readers do.
inline std::expected<Json, std::string> parse_lenient(std::string_view text) {
    return parse_json(text, ParseOptions{.reject_duplicate_keys = false});
}

// The member `key` of an object when it is a text; nothing when the value is
// no object, the member is missing or of another type.
inline std::optional<std::string_view> text_member(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return std::string_view(found->get_ref<const std::string&>());
}
inline std::optional<std::string_view> text_member(const std::optional<Json>& object, std::string_view key) {
    return object ? text_member(*object, key) : std::nullopt;
}

// How a reader names a value it did not expect: "string \"x\"", "integer `5`",
// "floating point `1.5`", "boolean `true`", "null", "sequence", "map".
std::string describe_json_value(const Json& value);
// "invalid type: <value>, expected <what>"
std::string invalid_type_text(const Json& value, std::string_view expected);

}  // namespace vl
