// The autostart port: the login entry that starts the program with the
// user's session. On Linux it is an XDG autostart desktop entry.
#pragma once

#include <expected>
#include <optional>
#include <string>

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
};

}  // namespace vl
