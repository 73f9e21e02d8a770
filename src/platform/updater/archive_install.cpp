#include "platform/updater/archive_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/updater/archive_library.hpp"
#include "util/error_text.hpp"
#include "util/random.hpp"

namespace vl {
namespace {

constexpr std::size_t kMaxFiles = 64;
constexpr la_int64_t kMaxTotalBytes = 512LL * 1024 * 1024;

bool plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// "./name" as tar writes it for files of the current folder.
std::string_view entry_name(const char* raw) {
    std::string_view name = raw ? raw : "";
    if (name.starts_with("./")) name.remove_prefix(2);
    return name;
}

using ArchivePtr = std::unique_ptr<archive, decltype(ArchiveLibrary::read_free)>;

std::expected<std::string, std::string> read_entry_data(const ArchiveLibrary& lib, archive* a, la_int64_t& total) {
    std::string content;
    char buffer[64 * 1024];
    while (true) {
        la_ssize_t n = lib.read_data(a, buffer, sizeof buffer);
        if (n < 0) return std::unexpected(std::string("the archive is damaged: ") + lib.error_string(a));
        if (n == 0) return content;
        total += n;
        if (total > kMaxTotalBytes) return std::unexpected("the archive is too large");
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

struct StagedFile {
    std::filesystem::path staged;
    std::filesystem::path target;
};

void remove_staged(const std::vector<StagedFile>& staged) {
    for (const auto& s : staged) ::unlink(s.staged.c_str());
}

std::expected<void, std::string> write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(os_error_text(errno));
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(fd) != 0) return std::unexpected(os_error_text(errno));
    return {};
}

// A new file beside the target, created exclusively and never through a link.
std::expected<StagedFile, std::string> stage_file(const std::filesystem::path& folder, const ArchiveFile& file,
                                                 bool executable) {
    auto suffix = random_hex(8);
    if (!suffix) return std::unexpected("no randomness for a staging name: " + suffix.error());
    StagedFile s{folder / ("." + file.name + ".update-" + *suffix), folder / file.name};
    mode_t mode = executable ? 0755 : 0644;
    int fd = ::open(s.staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return std::unexpected("cannot write into the install folder " + folder.string() + ": " + os_error_text(errno));
    auto written = write_all(fd, file.content);
    if (written && ::fchmod(fd, mode) != 0) written = std::unexpected(os_error_text(errno));
    ::close(fd);
    if (!written) {
        ::unlink(s.staged.c_str());
        return std::unexpected("cannot write " + s.staged.string() + ": " + written.error());
    }
    return s;
}

}  // namespace

std::expected<std::vector<ArchiveFile>, std::string> read_update_archive(std::string_view bytes) {
    auto loaded = archive_library();
    if (!loaded) return std::unexpected("cannot read archives: " + loaded.error());
    const ArchiveLibrary& lib = **loaded;
    ArchivePtr a(lib.read_new(), lib.read_free);
    if (!a) return std::unexpected("cannot read archives");
    lib.read_support_filter_gzip(a.get());
    lib.read_support_format_tar(a.get());
    if (lib.read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return std::unexpected(std::string("the archive cannot be opened: ") + lib.error_string(a.get()));
    std::vector<ArchiveFile> files;
    la_int64_t total = 0;
    archive_entry* entry = nullptr;
    while (true) {
        int r = lib.read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK) return std::unexpected(std::string("the archive is damaged: ") + lib.error_string(a.get()));
        std::string_view name = entry_name(lib.entry_pathname(entry));
        if (name.empty() && lib.entry_filetype(entry) == AE_IFDIR) continue;  // "./" itself
        if (lib.entry_filetype(entry) != AE_IFREG) return std::unexpected("the archive holds something other than files: " + std::string(name));
        if (!plain_name(name)) return std::unexpected("the archive holds a file outside the program's folder: " + std::string(name));
        if (files.size() >= kMaxFiles) return std::unexpected("the archive holds too many files");
        if (std::any_of(files.begin(), files.end(), [&](const ArchiveFile& f) { return f.name == name; }))
            return std::unexpected("the archive holds " + std::string(name) + " twice");
        auto content = read_entry_data(lib, a.get(), total);
        if (!content) return std::unexpected(content.error());
        files.push_back({std::string(name), std::move(*content), (lib.entry_perm(entry) & 0111) != 0});
    }
    if (files.empty()) return std::unexpected("the archive is empty");
    return files;
}

std::expected<void, std::string> install_update_files(const std::filesystem::path& folder,
                                                      const std::vector<ArchiveFile>& files,
                                                      std::string_view required_name) {
    if (std::none_of(files.begin(), files.end(), [&](const ArchiveFile& f) { return f.name == required_name; }))
        return std::unexpected("the archive does not hold the program " + std::string(required_name));
    std::vector<StagedFile> staged;
    for (const auto& file : files) {
        // The program itself must stay executable, whatever the archive says.
        auto s = stage_file(folder, file, file.executable || file.name == required_name);
        if (!s) {
            remove_staged(staged);
            return std::unexpected(s.error());
        }
        staged.push_back(std::move(*s));
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (::rename(staged[i].staged.c_str(), staged[i].target.c_str()) != 0) {
            std::string why = os_error_text(errno);
            remove_staged(std::vector<StagedFile>(staged.begin() + static_cast<std::ptrdiff_t>(i), staged.end()));
            return std::unexpected("cannot replace " + staged[i].target.string() + ": " + why);
        }
    }
    return {};
}

}  // namespace vl
