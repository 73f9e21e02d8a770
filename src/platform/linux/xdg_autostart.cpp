#include "platform/linux/xdg_autostart.hpp"

#include <cerrno>
#include <cstdio>

#include "util/error_text.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

// Desktop settings switch an entry off in place rather than remove it
// (Hidden=true, or GNOME's X-GNOME-Autostart-enabled=false): such an entry
// counts as no entry at all.
bool starts_at_login(const DesktopEntry& entry) {
    return entry.text("Hidden") != "true" && entry.text("X-GNOME-Autostart-enabled") != "false";
}

}  // namespace

std::string autostart_quote_argument(std::string_view argument) { return desktop_exec_quote(argument); }

std::string desktop_entry_text(std::string_view name, std::string_view exec_command) {
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=";
    text.append(desktop_value_escape(name)).append("\nExec=").append(desktop_value_escape(exec_command));
    text.append("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    return text;
}

XdgAutostart::XdgAutostart(std::filesystem::path autostart_dir, std::string app_name, std::filesystem::path program,
                           std::vector<std::string> launch_args)
    : dir_(std::move(autostart_dir)), entry_(dir_ / (app_name + ".desktop")), app_name_(std::move(app_name)) {
    enabled_command_ = autostart_command(program, launch_args);
}

std::expected<void, std::string> XdgAutostart::write_entry(const std::string& command) {
    if (auto made = make_directories(dir_); !made) return std::unexpected(io_error_text(made.error()));
    auto staging = entry_;
    staging += ".tmp";
    if (auto written = write_file_in_place(staging, desktop_entry_text(app_name_, command)); !written) {
        return std::unexpected(io_error_text(written.error()));
    }
    if (auto renamed = rename_file(staging, entry_); !renamed) {
        std::remove(staging.c_str());
        return std::unexpected(io_error_text(renamed.error()));
    }
    return {};
}

std::expected<void, std::string> XdgAutostart::enable() { return write_entry(enabled_command_); }

std::expected<void, std::string> XdgAutostart::disable() {
    if (std::remove(entry_.c_str()) != 0 && errno != ENOENT) return std::unexpected(os_error_text(errno));
    return {};
}

std::expected<bool, std::string> XdgAutostart::is_enabled() {
    auto text = read_file(entry_);
    if (!text) {
        if (text.error() == std::errc::no_such_file_or_directory) return false;
        return std::unexpected(io_error_text(text.error()));
    }
    return starts_at_login(DesktopEntry::parse(*text));
}

std::optional<std::string> XdgAutostart::read_command() {
    auto text = read_file(entry_);
    if (!text) return std::nullopt;
    DesktopEntry entry = DesktopEntry::parse(*text);
    // Off is off: the repair must not write over an entry switched off in place.
    if (!starts_at_login(entry)) return std::nullopt;
    return entry.text("Exec");
}

std::expected<void, std::string> XdgAutostart::write_command(const std::string& command) {
    return write_entry(command);
}

}  // namespace vl
