// Start at login as an XDG autostart entry: <config home>/autostart/<name>.desktop.
//
// What the entry holds stands for a login "Run" value: its Exec line is the
// command (the program path in double quotes, then the launch arguments);
// enable writes the entry, disable removes it, is-enabled tests that it
// exists and is not switched off in place (Hidden=true or
// X-GNOME-Autostart-enabled=false); an entry switched off has no command to
// read, as if it were not there. An entry that also holds keys of the user's
// keeps them: enable and the repair change only its Exec line (and switch on
// what switched it off), and disable switches it off in place with
// Hidden=true instead of removing it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/autostart.hpp"
#include "platform/linux/desktop_entry.hpp"

namespace vl {

// The whole entry file for a name and a (not yet escaped) Exec command.
std::string desktop_entry_text(std::string_view name, std::string_view exec_command);

class XdgAutostart final : public AutostartPort {
public:
    XdgAutostart(std::filesystem::path autostart_dir, std::string app_name, std::filesystem::path program,
                 std::vector<std::string> launch_args);

    std::expected<void, std::string> enable() override;
    std::expected<void, std::string> disable() override;
    std::expected<bool, std::string> is_enabled() override;
    std::optional<std::string> read_command() override;
    std::expected<void, std::string> write_command(const std::string& command) override;

    const std::filesystem::path& entry_path() const { return entry_; }

private:
    std::expected<void, std::string> write_entry(const std::string& command);
    std::expected<void, std::string> replace_entry(const std::string& text);

    std::filesystem::path dir_;
    std::filesystem::path entry_;
    std::string app_name_;
    std::string enabled_command_;
};

}  // namespace vl
