// The app menu of an XDG desktop: its desktop entries.
//
// A desktop entry stands for a shortcut of the menu: its Exec line (quoting
// undone, field codes removed) is the shortcut's target and arguments, its
// Name the shortcut's name. Entries are read from the all-users application
// folders first and the user's last; of entries with one desktop-file ID
// only the most important folder's counts (a user's entry, Hidden ones
// included, hides the system's). A shortcut stands for a program: a .desktop
// file for its command, an executable file for itself, a symbolic link for
// what its final target stands for.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_menu.hpp"

namespace vl {

// The full path of a program name, when one is found.
using ProgramFinder = std::function<std::optional<std::filesystem::path>(std::string_view)>;

// An Exec line's arguments as a path text: the program alone, or in double
// quotes followed by the arguments, each written so that the same quoting
// rules read it back (the "app" action reads it so). Pure.
std::string command_text(const std::vector<std::string>& args);

// The path text of an Exec value, its program named by its full path when
// `find` knows it; nothing when it holds no program or an open quote.
std::optional<std::string> exec_command_text(std::string_view exec, const ProgramFinder& find);

// The menu entry of one desktop entry file, or nothing when it is not a
// shown application (Type other than Application, Hidden, NoDisplay, a
// TryExec that is not found, no Exec). Pure but for `find`.
std::optional<MenuEntry> menu_entry_of_desktop_file(std::string_view text, const std::vector<std::string>& locale_keys,
                                                    const ProgramFinder& find);

// The entries of the folders (least important first), in the order found.
std::vector<MenuEntry> menu_entries(const std::vector<std::filesystem::path>& folders,
                                    const std::vector<std::string>& locale_keys, const ProgramFinder& find);

// The command of a .desktop file; an executable file's own path; for a
// symbolic link, the same for its final target. Anything else does not
// resolve (kNoShortcutTarget).
std::expected<std::string, std::string> resolve_desktop_shortcut(std::string_view path, const ProgramFinder& find);

// The desktop's folders, the user's locale and PATH, read on each call.
class XdgAppMenu final : public AppMenuPort {
public:
    std::vector<MenuEntry> entries() override;
    std::expected<std::string, std::string> resolve_shortcut(std::string_view path) override;
};

}  // namespace vl
