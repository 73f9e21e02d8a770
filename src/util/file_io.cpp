#include "util/file_io.hpp"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/os_error.hpp"

namespace vl {
namespace {


class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::expected<struct stat, std::error_code> require_regular(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(last_error());
    if (!S_ISREG(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    return st;
}

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileIdentity identity_of(const struct stat& st) {
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

}  // namespace

namespace {

std::expected<IdentifiedText, std::error_code> read_regular_identified(const std::filesystem::path& path, int flags,
                                                                    std::size_t max_bytes) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags));
    if (fd.get() < 0) return std::unexpected(last_error());
    auto st = require_regular(fd.get());
    if (!st) return std::unexpected(st.error());
    IdentifiedText read{{}, identity_of(*st)};
    std::string& data = read.bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
        if (data.size() > max_bytes) return std::unexpected(std::make_error_code(std::errc::file_too_large));
    }
    return read;
}

std::expected<std::string, std::error_code> read_regular(const std::filesystem::path& path, int flags,
                                                         std::size_t max_bytes) {
    auto read = read_regular_identified(path, flags, max_bytes);
    if (!read) return std::unexpected(read.error());
    return std::move(read->bytes);
}

}  // namespace

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path) {
    return read_regular(path, 0, std::string().max_size());
}

std::expected<IdentifiedText, std::error_code> read_file_identified(const std::filesystem::path& path) {
    return read_regular_identified(path, 0, std::string().max_size());
}

std::expected<std::optional<FileIdentity>, std::error_code> file_identity(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return std::unexpected(last_error());
    }
    return identity_of(st);
}

std::expected<std::string, std::error_code> read_file_no_follow(const std::filesystem::path& path,
                                                                std::size_t max_bytes) {
    return read_regular(path, O_NOFOLLOW | O_NOCTTY, max_bytes);
}

namespace {

enum class Sync { no, yes };

// `private_mode`: the file ends up 0600 even when it existed with a wider mode.
std::expected<void, std::error_code> write_whole_file(const std::filesystem::path& path, std::string_view data,
                                                      bool private_mode, Sync sync = Sync::no) {
    // O_NONBLOCK keeps a FIFO planted at the path from blocking the open.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, private_mode ? 0600 : 0644));
    if (fd.get() < 0) return std::unexpected(last_error());
    if (auto ok = require_regular(fd.get()); !ok) return std::unexpected(ok.error());
    if (private_mode && ::fchmod(fd.get(), 0600) != 0) return std::unexpected(last_error());
    if (::ftruncate(fd.get(), 0) != 0) return std::unexpected(last_error());
    std::size_t written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd.get(), data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        written += static_cast<std::size_t>(n);
    }
    if (sync == Sync::yes && ::fsync(fd.get()) != 0) return std::unexpected(last_error());
    return {};
}

}  // namespace

std::expected<void, std::error_code> write_file_in_place(const std::filesystem::path& path,
                                                         std::string_view data) {
    return write_whole_file(path, data, false);
}

std::expected<void, std::error_code> write_private_file(const std::filesystem::path& path, std::string_view data) {
    return write_whole_file(path, data, true);
}

std::expected<void, std::error_code> rename_file(const std::filesystem::path& from,
                                                 const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, std::error_code> write_file_synced(const std::filesystem::path& path, std::string_view data) {
    return write_whole_file(path, data, false, Sync::yes);
}

std::expected<void, std::error_code> rename_file_synced(const std::filesystem::path& from,
                                                        const std::filesystem::path& to) {
    if (auto renamed = rename_file(from, to); !renamed) return renamed;
    return sync_folder(to.parent_path());
}

std::expected<void, std::error_code> sync_folder(const std::filesystem::path& folder) {
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, std::error_code> make_directories(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return std::unexpected(ec);
    return {};
}

}  // namespace vl
