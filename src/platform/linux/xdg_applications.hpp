// Where the desktop's application entries live, and program lookup on PATH,
// as the XDG rules give them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// The "applications" folders, least important first: those of XDG_DATA_DIRS
// (default /usr/local/share:/usr/share) from its last entry to its first,
// then the user's ${XDG_DATA_HOME:-~/.local/share}. Relative entries do not
// count. Pure.
std::vector<std::filesystem::path> application_folders(std::string_view data_home, std::string_view home,
                                                       std::string_view data_dirs);
// The same from the environment.
std::vector<std::filesystem::path> application_folders();

// The executable file a program name stands for: a name with "/" when it
// is an executable file, else the first executable file of that name in a
// folder of `path_list` (":"-separated).
std::optional<std::filesystem::path> find_program(std::string_view program, std::string_view path_list);
// The same with $PATH.
std::optional<std::filesystem::path> find_program(std::string_view program);

// The user's message locale: LC_ALL, else LC_MESSAGES, else LANG.
std::string message_locale();

}  // namespace vl
