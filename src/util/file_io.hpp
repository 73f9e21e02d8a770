// Small file operations with the program's rules: files that we create are
// opened without following symlinks and must be regular files; every
// descriptor is close-on-exec. Failures are system error codes.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vl {

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path);

// Which file a path names and how it stood: a change of the bytes changes the
// change time (ctime) at least, which no program can set back.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path` (followed); nullopt when there is none.
std::expected<std::optional<FileIdentity>, std::error_code> file_identity(const std::filesystem::path& path);

// A regular file's bytes with the identity it had when they were read.
struct IdentifiedText {
    std::string bytes;
    FileIdentity identity;
};
std::expected<IdentifiedText, std::error_code> read_file_identified(const std::filesystem::path& path);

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
// The second half of rename_file_synced: the folder's entries reach the disk.
std::expected<void, std::error_code> sync_folder(const std::filesystem::path& folder);

std::expected<void, std::error_code> make_directories(const std::filesystem::path& path);

}  // namespace vl
