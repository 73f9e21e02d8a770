// The installed applications that an "app" button may run: the entries of
// the desktop's application menu (platform/app_menu.hpp), one per program,
// sorted by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_menu.hpp"
#include "util/json.hpp"

namespace vl {

struct InstalledApp {
    std::string name;
    // The program path alone, or in double quotes followed by a blank and its arguments.
    std::string path;
    std::optional<std::string> icon;
    std::optional<std::string> publisher;

    bool operator==(const InstalledApp&) const = default;
};

inline constexpr std::string_view kMenuPublisher = "Start Menu";

OrderedJson installed_app_json(const InstalledApp& app);

// The program of a path text: between the first two double quotes when it
// starts with one (to the end without a second), else the whole text; trimmed.
std::string executable_part(std::string_view path_text);

// One entry per program (the entry whose path has arguments wins, else the
// later menu entry), sorted by lower-cased name. Pure.
std::vector<InstalledApp> dedupe_and_sort_apps(std::vector<InstalledApp> entries);

// A menu entry as the list shows it: "Unknown App" for an entry without a
// name, publisher "Start Menu".
InstalledApp installed_app(const MenuEntry& entry);

// The list of these entries (the all-users ones first): deduplicated and sorted. Pure.
std::vector<InstalledApp> installed_apps(const std::vector<MenuEntry>& entries);

// The same for the menu's entries now. Never fails.
std::vector<InstalledApp> list_installed_apps(AppMenuPort& menu);

}  // namespace vl
