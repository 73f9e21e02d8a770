// Shared steps of writing the configuration folder's JSON files: resolving
// the folder, creating it, and replacing a file through a staging file next
// to it, so that a failed write leaves the previous file whole.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/prefs.hpp"

namespace vl {

// The folder, or "Failed to resolve AppConfig: <why>".
std::expected<std::filesystem::path, std::string> resolve_config_dir(const ConfigDir& config_dir);

// Creates the folder and its missing parents; "Failed creating directory: <os text>".
std::optional<std::string> create_config_dir(const std::filesystem::path& dir);

// A read that failed because the file is not there.
bool is_missing_file(const std::error_code& error);

// What a staged write says when it fails, each followed by ": <os text>".
struct StagedWriteTexts {
    std::string_view staging_failed;
    std::string_view commit_failed;
};

// Writes `text` to `staging` (never through a symlink, only into a regular
// file) and renames it over `target`. After a failed rename the staging file
// keeps the new text. The rename is the commit (`committed` runs right after
// it): a failed sync of the folder after it is logged, and the write counts
// as done.
std::optional<std::string> write_staged(const std::filesystem::path& staging, const std::filesystem::path& target,
                                        std::string_view text, const StagedWriteTexts& texts,
                                        const std::function<void()>& committed = {});

}  // namespace vl
