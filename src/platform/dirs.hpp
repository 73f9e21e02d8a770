// The application's folders on the XDG base-directory paths, each joined with
// the application identifier. Errors are texts for the caller to report.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vl {

using DirResult = std::expected<std::filesystem::path, std::string>;

// ${XDG_CONFIG_HOME:-~/.config}/<identifier>
DirResult app_config_dir(std::string_view identifier);
// ${XDG_DATA_HOME:-~/.local/share}/<identifier>
DirResult app_data_dir(std::string_view identifier);
// $XDG_RUNTIME_DIR/<identifier>
DirResult app_runtime_dir(std::string_view identifier);

// The user's home folder: $HOME, else the password database.
DirResult home_dir();

}  // namespace vl
