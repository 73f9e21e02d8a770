// What the live feeds read from layout.json: the file's document as it is
// (no normalisation, no default), asked of the layout's owner, and the
// interval a feed button asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/layout_owner.hpp"
#include "core/prefs.hpp"
#include "util/json.hpp"

namespace vl {

// layout.json's document; none when the folder is unknown or the file is
// missing, unreadable or not JSON. Blocking.
std::optional<Json> read_layout_document(LayoutOwner& owner, const ConfigDir& config_dir);

// Intervals beyond this (about 34 years) are held at it, so that a timer
// can always add one to an instant.
inline constexpr std::uint64_t kLongestFeedIntervalMs = 1ull << 40;

// `button[config_key].intervalMs` when it is a JSON integer of 0 or more
// (at most kLongestFeedIntervalMs); none for a missing config, a missing
// value, a negative, fractional or non-numeric one.
std::optional<std::uint64_t> feed_interval_ms(const Json& button, std::string_view config_key);

// Whether the value is an object whose "buttonKind" is exactly `kind`.
bool has_button_kind(const Json& button, std::string_view kind);

}  // namespace vl
