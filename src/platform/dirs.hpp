// The application's folders on the XDG base-directory paths, each joined with
// the application identifier. Errors are texts for the caller to report.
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

// The value of XDG_DOWNLOAD_DIR in a user-dirs.dirs text, "$HOME" expanded;
// empty when absent. Pure, for tests.
std::string user_dirs_download(std::string_view user_dirs_text, std::string_view home);

// The user's home folder: $HOME, else the password database.
DirResult home_dir();

}  // namespace vl
