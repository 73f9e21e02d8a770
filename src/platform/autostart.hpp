// The autostart port: the login entry that starts the program with the
// user's session. Backends: sim/sim_autostart (in memory) and
// linux/xdg_autostart (an XDG autostart desktop entry).
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

class AutostartPort {
public:
    virtual ~AutostartPort() = default;
    virtual std::expected<void, std::string> enable() = 0;
    virtual std::expected<void, std::string> disable() = 0;
    virtual std::expected<bool, std::string> is_enabled() = 0;

    // The entry's command line as stored, for its repair: nothing when there
    // is no entry (start at login is off) or it cannot be read.
    virtual std::optional<std::string> read_command() = 0;
    virtual std::expected<void, std::string> write_command(const std::string& command) = 0;

    // No place for a login entry (no config folder): every change fails with
    // "no autostart folder", start at login reads as off.
    static std::unique_ptr<AutostartPort> unavailable();
};

// One argument of the entry's command line, quoted by the rules of this
// platform's login entries so that no character of it adds an argument.
// Defined by the platform's backend.
std::string autostart_quote_argument(std::string_view argument);

// The quoted program followed by its arguments, as the entry stores it.
std::string autostart_command(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace vl
