// The app-menu port: the applications that the desktop's menu offers, and
// the command that a shortcut file stands for. Backend: linux/xdg_app_menu
// (desktop entries of the XDG application folders). It has no simulated
// backend: the real one reads files only, and tests point it at fixture
// folders.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// One application of the menu.
struct MenuEntry {
    std::string name;  // as the menu shows it, trimmed; may be empty
    // The program path alone, or in double quotes followed by a blank and its arguments.
    std::string path;
    std::optional<std::string> icon;
};

inline constexpr std::string_view kNoShortcutTarget = "Could not resolve shortcut target";

class AppMenuPort {
public:
    virtual ~AppMenuPort() = default;
    // The menu's applications, the all-users ones first and the user's last,
    // read anew on each call. Never fails: what cannot be read is skipped.
    virtual std::vector<MenuEntry> entries() = 0;
    // The command that a shortcut stands for: a desktop entry's command, an
    // executable file's own path, or that of a symbolic link's final target.
    virtual std::expected<std::string, std::string> resolve_shortcut(std::string_view path) = 0;

    // A desktop without an application menu: no entries, and no shortcut
    // resolves (kNoShortcutTarget).
    static std::unique_ptr<AppMenuPort> unavailable();
};

}  // namespace vl
