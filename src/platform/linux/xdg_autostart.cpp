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

constexpr std::string_view kHidden = "Hidden";
constexpr std::string_view kGnomeEnabled = "X-GNOME-Autostart-enabled";

// The keys of the entry that this program writes; an entry with nothing else
// holds nothing of the user's.
const std::vector<std::string_view> kOwnKeys = {"Type", "Version", "Name", "Exec", "Terminal", kGnomeEnabled, kHidden};

// An existing entry keeps everything of the user's (Comment, Icon, delays,
// OnlyShowIn …): only the command changes, and what switched it off in place
// is switched on.
std::vector<DesktopEntryValue> switched_on_with(const std::string& command) {
    return {{"Exec", desktop_value_escape(command)},
            {kHidden, "false", true},
            {kGnomeEnabled, "true", true}};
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
    auto existing = read_file(entry_);
    if (!existing && existing.error() != std::errc::no_such_file_or_directory) {
        return std::unexpected(io_error_text(existing.error()));
    }
    std::optional<std::string> kept = existing ? with_desktop_entry_values(*existing, switched_on_with(command)) : std::nullopt;
    return replace_entry(kept ? *kept : desktop_entry_text(app_name_, command));
}

std::expected<void, std::string> XdgAutostart::replace_entry(const std::string& text) {
    auto staging = entry_;
    staging += ".tmp";
    if (auto written = write_file_in_place(staging, text); !written) {
        return std::unexpected(io_error_text(written.error()));
    }
    if (auto renamed = rename_file(staging, entry_); !renamed) {
        std::remove(staging.c_str());
        return std::unexpected(io_error_text(renamed.error()));
    }
    return {};
}

std::expected<void, std::string> XdgAutostart::enable() { return write_entry(enabled_command_); }

// An entry that holds keys of the user's is switched off in place (Hidden,
// which counts as removed), so that switching it on again brings them back;
// one of this program's own is removed.
std::expected<void, std::string> XdgAutostart::disable() {
    auto existing = read_file(entry_);
    if (!existing) {
        if (existing.error() == std::errc::no_such_file_or_directory) return {};
        return std::unexpected(io_error_text(existing.error()));
    }
    auto switched_off = with_desktop_entry_values(*existing, {{kHidden, "true"}});
    if (switched_off && !holds_only_desktop_keys(*existing, kOwnKeys)) return replace_entry(*switched_off);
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
