#include "clip/received_files.hpp"

#include <cerrno>
#include <functional>
#include <vector>

#include <dirent.h>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "clip/file_names.hpp"
#include "util/error_text.hpp"
#include "util/file_io.hpp"
#include "util/os_error.hpp"

namespace vl {
namespace {

constexpr int kCreateAttempts = 8;


// A name that cannot be looked at (too long, a folder that went away) is
// not a name that is taken: its error is the answer.
std::expected<bool, std::error_code> exists_at(int folder_fd, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno == ENOENT) return false;
    return std::unexpected(last_error());
}

// The first name for which `taken` holds for none of the names it checks;
// nullopt when all are taken; the first error met.
std::expected<std::optional<std::string>, std::string> first_free(
    std::string_view name, int folder_fd, const std::function<std::vector<std::string>(const std::string&)>& names_of) {
    std::optional<std::error_code> error;
    auto found = unique_file_name(name, [&](const std::string& candidate) {
        if (error) return true;
        for (const std::string& checked : names_of(candidate)) {
            auto exists = exists_at(folder_fd, checked);
            if (!exists) error = exists.error();
            if (!exists || *exists) return true;
        }
        return false;
    });
    if (error) return std::unexpected(key_with_io_error("natv.clipWrite", *error));
    return found;
}

// A name is free when neither it nor its part file exists.
std::expected<std::optional<std::string>, std::string> free_name(int folder_fd, std::string_view name) {
    return first_free(name, folder_fd, [](const std::string& candidate) {
        return std::vector<std::string>{candidate, part_file_name(candidate)};
    });
}

bool is_part_file_name(std::string_view name) { return name.size() > 5 && name.ends_with(".part"); }

}  // namespace

std::expected<PartFile, std::string> PartFile::create(const std::filesystem::path& folder, std::string_view name) {
    if (auto made = make_directories(folder); !made) return std::unexpected(key_with_io_error("natv.clipWrite", made.error()));
    int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return std::unexpected(key_with_io_error("natv.clipWrite", last_error()));
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        auto free = free_name(folder_fd, name);
        if (!free) {
            ::close(folder_fd);
            return std::unexpected(free.error());
        }
        auto& target = *free;
        if (!target) break;
        std::string part = part_file_name(*target);
        int fd = ::openat(folder_fd, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) return PartFile(folder, folder_fd, fd, std::move(*target));
        if (errno != EEXIST) {
            auto error = last_error();
            ::close(folder_fd);
            return std::unexpected(key_with_io_error("natv.clipWrite", error));
        }
        // Another upload took this name between the check and the creation.
    }
    ::close(folder_fd);
    return std::unexpected(std::string(kNoFreeFileName));
}

PartFile::PartFile(PartFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      folder_fd_(std::exchange(other.folder_fd_, -1)),
      fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      keep_(std::exchange(other.keep_, true)) {}

PartFile::~PartFile() {
    close_file();
    if (folder_fd_ < 0) return;
    if (!keep_) ::unlinkat(folder_fd_, part_file_name(name_).c_str(), 0);
    ::close(folder_fd_);
}

void PartFile::close_file() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::expected<void, std::string> PartFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(os_error_text(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<std::filesystem::path, std::string> PartFile::commit() {
    close_file();
    std::string part = part_file_name(name_);
    std::string target = name_;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        if (::renameat2(folder_fd_, part.c_str(), folder_fd_, target.c_str(), RENAME_NOREPLACE) == 0) {
            keep_ = true;
            return folder_ / target;
        }
        if (errno != EEXIST) break;
        auto next = first_free(name_, folder_fd_, [](const std::string& candidate) {
            return std::vector<std::string>{candidate};
        });
        if (!next || !*next) {
            keep_ = true;
            return std::unexpected(next ? std::string(kNoFreeFileName) : next.error());
        }
        target = std::move(**next);
    }
    auto error = last_error();
    keep_ = true;
    return std::unexpected(key_with_io_error("natv.clipWrite", error));
}


std::size_t remove_part_files(const std::filesystem::path& folder) {
    int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder_fd < 0) return 0;
    DIR* listing = ::fdopendir(folder_fd);
    if (listing == nullptr) {
        ::close(folder_fd);
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!is_part_file_name(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(folder_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::unlinkat(folder_fd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(listing);  // closes folder_fd
    return removed;
}

}  // namespace vl
