#include "clip/received_files.hpp"

#include <cerrno>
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


bool exists_at(int folder_fd, const std::string& name) {
    struct stat st {};
    return ::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// A name is free when neither it nor its part file exists.
std::optional<std::string> free_name(int folder_fd, std::string_view name) {
    return unique_file_name(name, [folder_fd](const std::string& candidate) {
        return exists_at(folder_fd, candidate) || exists_at(folder_fd, part_file_name(candidate));
    });
}

}  // namespace

std::expected<PartFile, std::string> PartFile::create(const std::filesystem::path& folder, std::string_view name) {
    if (auto made = make_directories(folder); !made) return std::unexpected(key_with_io_error("natv.clipWrite", made.error()));
    int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return std::unexpected(key_with_io_error("natv.clipWrite", last_error()));
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        auto target = free_name(folder_fd, name);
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
        auto next = unique_file_name(name_, [this](const std::string& candidate) { return exists_at(folder_fd_, candidate); });
        if (!next) {
            keep_ = true;
            return std::unexpected(std::string(kNoFreeFileName));
        }
        target = std::move(*next);
    }
    auto error = last_error();
    keep_ = true;
    return std::unexpected(key_with_io_error("natv.clipWrite", error));
}

}  // namespace vl
