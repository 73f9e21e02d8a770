// Settings of a simulated port: its VELMORA_SIM_* variable holds knobs as
// "key=value;key=value" (blanks around keys and values ignored, empty items
// skipped, an empty value allowed).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/log.hpp"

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

// A simulated port's options from the text of its variable: parsed, then
// read by `read`; either failure is named after the variable.
template <class Options, class Read>
std::expected<Options, std::string> read_sim_knobs(std::string_view variable, std::string_view text, Read&& read) {
    auto knobs = SimKnobs::parse(text);
    if (!knobs) return std::unexpected(std::string(variable) + ": " + knobs.error());
    std::expected<Options, std::string> options = read(*knobs);
    if (!options) return std::unexpected(std::string(variable) + ": " + options.error());
    return options;
}

// The simulated port `Sim` with the options its variable holds (through
// Sim::options_from_knobs); malformed knobs are logged under `category` and
// the defaults used.
template <class Sim>
std::unique_ptr<Sim> sim_from_environment(const char* variable, std::string_view category) {
    const char* text = std::getenv(variable);
    auto options = Sim::options_from_knobs(text ? text : "");
    if (!options) {
        log_line("error", category, options.error() + "; using the defaults");
        return std::make_unique<Sim>();
    }
    return std::make_unique<Sim>(std::move(*options));
}

}  // namespace vl
