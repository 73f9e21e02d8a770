// Settings of a simulated port: its VELMORA_SIM_* variable holds knobs as
// "key=value;key=value" (blanks around keys and values ignored, empty items
// skipped, an empty value allowed).
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vl {

class SimKnobs {
public:
    // Refuses items without "=", empty keys and repeated keys.
    static std::expected<SimKnobs, std::string> parse(std::string_view text);

    // An error naming the first key that is not among `known`.
    std::optional<std::string> reject_unknown(std::initializer_list<std::string_view> known) const;

    std::optional<std::string_view> text(std::string_view key) const;
    std::expected<std::uint64_t, std::string> unsigned_or(std::string_view key, std::uint64_t fallback) const;
    std::expected<double, std::string> number_or(std::string_view key, double fallback) const;
    // "1"/"true" or "0"/"false".
    std::expected<bool, std::string> flag_or(std::string_view key, bool fallback) const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace vl
