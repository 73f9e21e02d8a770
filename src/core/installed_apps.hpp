// The installed applications that an "app" button may run, read from the
// desktop's application entries, and the command that a desktop entry or a
// symbolic link stands for.
//
// A desktop entry stands for a shortcut of the desktop's menu: its Exec line
// (quoting undone, field codes removed) is the shortcut's target and
// arguments, its Name the shortcut's name. Entries are read from the
// all-users application folders first and the user's last; of entries with
// one desktop-file ID only the most important folder's counts (a user's
// entry, Hidden ones included, hides the system's).
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// An Exec line's arguments as a path text. Pure.
std::string command_text(const std::vector<std::string>& args);

// The full path of a program name, when one is found.
using ProgramFinder = std::function<std::optional<std::filesystem::path>(std::string_view)>;

// The path text of an Exec value, its program named by its full path when
// `find` knows it; nothing when it holds no program or an open quote.
std::optional<std::string> exec_command_text(std::string_view exec, const ProgramFinder& find);

// The menu entry of one desktop entry file, or nothing when it is not a
// shown application (Type other than Application, Hidden, NoDisplay, a
// TryExec that is not found, no Exec). Pure but for `find`.
std::optional<InstalledApp> app_from_desktop_entry(std::string_view text, const std::vector<std::string>& locale_keys,
                                                   const ProgramFinder& find);

// One entry per program (the entry whose path has arguments wins, else the
// later menu entry), sorted by lower-cased name. Pure.
std::vector<InstalledApp> dedupe_and_sort_apps(std::vector<InstalledApp> entries);

// The entries of the folders (least important first). Never fails: what
// cannot be read is skipped.
std::vector<InstalledApp> list_installed_apps(const std::vector<std::filesystem::path>& folders,
                                              const std::vector<std::string>& locale_keys, const ProgramFinder& find);
// The same for the desktop's folders, the user's locale and PATH.
std::vector<InstalledApp> list_installed_apps();

inline constexpr std::string_view kNoShortcutTarget = "Could not resolve shortcut target";

// The command of a .desktop file, or the final target of a symbolic link.
std::expected<std::string, std::string> resolve_shortcut(std::string_view path, const ProgramFinder& find);
std::expected<std::string, std::string> resolve_shortcut(std::string_view path);

}  // namespace vl
