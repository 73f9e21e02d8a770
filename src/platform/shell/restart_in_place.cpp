#include "platform/shell/restart_in_place.hpp"

#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

void mark_all_descriptors_close_on_exec() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return;
    int own = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != own) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::closedir(dir);
}

}  // namespace

void restart_in_place(const std::filesystem::path& program, std::vector<std::string> args) {
    mark_all_descriptors_close_on_exec();
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    log_line("error", "app", "restart failed: " + os_error_text(errno));
}

}  // namespace vl
