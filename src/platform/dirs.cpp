#include "platform/dirs.hpp"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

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

DirResult app_config_dir(std::string_view identifier) { return xdg_dir("XDG_CONFIG_HOME", ".config", identifier); }

DirResult app_data_dir(std::string_view identifier) { return xdg_dir("XDG_DATA_HOME", ".local/share", identifier); }

DirResult app_runtime_dir(std::string_view identifier) {
    std::string base = absolute_env("XDG_RUNTIME_DIR");
    if (base.empty()) return std::unexpected(std::string("unknown path: XDG_RUNTIME_DIR is not set"));
    return std::filesystem::path(base) / identifier;
}

}  // namespace vl
