// The application's folders, each joined with the application identifier,
// and the user's folders. Errors are texts for the caller to report.
// Defined by the platform's backend (linux/xdg_dirs: the XDG base-directory
// paths).
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vl {

using DirResult = std::expected<std::filesystem::path, std::string>;

// ${XDG_CONFIG_HOME:-~/.config}
DirResult config_home();
// ${XDG_CONFIG_HOME:-~/.config}/<identifier>
DirResult app_config_dir(std::string_view identifier);
// ${XDG_DATA_HOME:-~/.local/share}/<identifier>
DirResult app_data_dir(std::string_view identifier);
// $XDG_RUNTIME_DIR/<identifier>, else ${TMPDIR:-/tmp}/<identifier>-<uid>
// (callers check that the folder is private before they use it).
DirResult app_runtime_dir(std::string_view identifier);

// The user's Downloads folder: $XDG_DOWNLOAD_DIR, else XDG_DOWNLOAD_DIR of
// user-dirs.dirs, else ~/Downloads.
DirResult download_dir();

// The user's home folder: $HOME, else the password database.
DirResult home_dir();

// Creates `dir` with mode 0700 or checks that an existing one is a real
// folder owned by this user and closed to others.
std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir);

// Whether `path` is a regular file (not a symbolic link) owned by this user
// that nobody else may read or write.
bool is_private_file(const std::filesystem::path& path);

}  // namespace vl
