#include "platform/linux/xdg_applications.hpp"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace vl {
namespace {

constexpr std::string_view kDefaultDataDirs = "/usr/local/share:/usr/share";

std::string_view env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view{};
}

std::vector<std::string_view> split_list(std::string_view list) {
    std::vector<std::string_view> items;
    while (true) {
        auto colon = list.find(':');
        items.push_back(list.substr(0, colon));
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return items;
}

bool is_executable_file(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::filesystem::path> application_folders(std::string_view data_home, std::string_view home,
                                                       std::string_view data_dirs) {
    if (data_dirs.empty()) data_dirs = kDefaultDataDirs;
    std::vector<std::filesystem::path> folders;
    auto dirs = split_list(data_dirs);
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
        if (it->starts_with('/')) folders.push_back(std::filesystem::path(*it) / "applications");
    }
    if (data_home.starts_with('/')) {
        folders.push_back(std::filesystem::path(data_home) / "applications");
    } else if (home.starts_with('/')) {
        folders.push_back(std::filesystem::path(home) / ".local/share/applications");
    }
    return folders;
}

std::vector<std::filesystem::path> application_folders() {
    return application_folders(env_or_empty("XDG_DATA_HOME"), env_or_empty("HOME"), env_or_empty("XDG_DATA_DIRS"));
}

std::optional<std::filesystem::path> find_program(std::string_view program, std::string_view path_list) {
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string_view::npos) {
        if (is_executable_file(std::filesystem::path(program))) return std::filesystem::path(program);
        return std::nullopt;
    }
    for (auto dir : split_list(path_list)) {
        if (!dir.starts_with('/')) continue;
        auto candidate = std::filesystem::path(dir) / program;
        if (is_executable_file(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_program(std::string_view program) {
    return find_program(program, env_or_empty("PATH"));
}

std::string message_locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = env_or_empty(name); !value.empty()) return std::string(value);
    }
    return {};
}

}  // namespace vl
