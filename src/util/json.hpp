// JSON helpers shared by every subsystem.
//
// `Json` keeps object keys sorted (maps and pass-through documents);
// `OrderedJson` keeps insertion order (records written in field order).
// Dumps never throw on invalid UTF-8: bad bytes become U+FFFD.
#pragma once

#include <cstddef>
#include <expected>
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

struct ParseOptions {
    bool reject_duplicate_keys = true;
    std::size_t max_depth = kDefaultMaxDepth;
    // When set, duplicate keys are not errors: the last value is kept and the
    // JSON pointer of each repeated member ("/steps/0/delayMs") is appended
    // here, for readers that refuse repeats of some keys only.
    std::vector<std::string>* duplicate_key_pointers = nullptr;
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

// How a reader names a value it did not expect: "string \"x\"", "integer `5`",
// "floating point `1.5`", "boolean `true`", "null", "sequence", "map".
std::string describe_json_value(const Json& value);
// "invalid type: <value>, expected <what>"
std::string invalid_type_text(const Json& value, std::string_view expected);

}  // namespace vl
