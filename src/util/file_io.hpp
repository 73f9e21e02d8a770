// Small file operations with the program's rules: files that we create are
// opened without following symlinks and must be regular files; every
// descriptor is close-on-exec. Failures are system error codes.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vl {

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path);

// The same for a file that must not be a symbolic link (ELOOP) and may hold
// at most `max_bytes` (EFBIG past that).
std::expected<std::string, std::error_code> read_file_no_follow(const std::filesystem::path& path,
                                                                std::size_t max_bytes);

// Creates or truncates `path` and writes `data` whole.
std::expected<void, std::error_code> write_file_in_place(const std::filesystem::path& path,
                                                         std::string_view data);

// The same for a file that holds a secret: mode 0600, also when the file
// existed before with a wider one.
std::expected<void, std::error_code> write_private_file(const std::filesystem::path& path,
                                                        std::string_view data);

std::expected<void, std::error_code> rename_file(const std::filesystem::path& from,
                                                 const std::filesystem::path& to);

// For a file written beside its target and then renamed over it: the data
// reach the disk before the rename, and the rename before the call returns,
// so that a power loss leaves the old file or the new one, never an empty one.
std::expected<void, std::error_code> write_file_synced(const std::filesystem::path& path, std::string_view data);
std::expected<void, std::error_code> rename_file_synced(const std::filesystem::path& from,
                                                        const std::filesystem::path& to);

std::expected<void, std::error_code> make_directories(const std::filesystem::path& path);

}  // namespace vl
