#include "platform/linux/xdg_dirs.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/error_text.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

// XDG variables count only when set to an absolute path.
std::string absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

DirResult xdg_dir(const char* variable, std::string_view fallback_below_home, std::string_view identifier) {
    std::string base = absolute_env(variable);
    if (!base.empty()) return std::filesystem::path(base) / identifier;
    auto home = home_dir();
    if (!home) return home;
    return *home / fallback_below_home / identifier;
}

}  // namespace

DirResult home_dir() {
    std::string home = absolute_env("HOME");
    if (!home.empty()) return std::filesystem::path(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/') {
        return std::filesystem::path(result->pw_dir);
    }
    return std::unexpected(std::string("unknown path: the home directory cannot be determined"));
}

DirResult config_home() {
    std::string base = absolute_env("XDG_CONFIG_HOME");
    if (!base.empty()) return std::filesystem::path(base);
    auto home = home_dir();
    if (!home) return home;
    return *home / ".config";
}

DirResult app_config_dir(std::string_view identifier) { return xdg_dir("XDG_CONFIG_HOME", ".config", identifier); }

DirResult app_data_dir(std::string_view identifier) { return xdg_dir("XDG_DATA_HOME", ".local/share", identifier); }

DirResult app_runtime_dir(std::string_view identifier) {
    std::string base = absolute_env("XDG_RUNTIME_DIR");
    if (!base.empty()) return std::filesystem::path(base) / identifier;
    std::string tmp = absolute_env("TMPDIR");
    if (tmp.empty()) tmp = "/tmp";
    return std::filesystem::path(tmp) / (std::string(identifier) + "-" + std::to_string(getuid()));
}

std::string user_dirs_download(std::string_view text, std::string_view home) {
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (line.starts_with(' ') || line.starts_with('\t')) line.remove_prefix(1);
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        if (line.size() < 2 || line.front() != '"' || line.back() != '"') return {};
        line = line.substr(1, line.size() - 2);
        std::string value;
        if (line.starts_with("$HOME")) {
            value.append(home);
            line.remove_prefix(5);
        }
        value.append(line);
        return value.starts_with('/') ? value : std::string{};
    }
    return {};
}

DirResult download_dir() {
    std::string env = absolute_env("XDG_DOWNLOAD_DIR");
    if (!env.empty()) return std::filesystem::path(env);
    auto home = home_dir();
    if (!home) return home;
    std::string config = absolute_env("XDG_CONFIG_HOME");
    std::filesystem::path user_dirs =
        (config.empty() ? *home / ".config" : std::filesystem::path(config)) / "user-dirs.dirs";
    if (auto text = read_file(user_dirs)) {
        std::string dir = user_dirs_download(*text, home->string());
        if (!dir.empty()) return std::filesystem::path(dir);
    }
    return *home / "Downloads";
}

std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected("cannot create " + dir.string() + ": " + os_error_text(errno));
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return std::unexpected(os_error_text(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        return std::unexpected(dir.string() + " is not a folder of this user");
    }
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return std::unexpected(os_error_text(errno));
    return {};
}

bool is_private_file(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace vl
