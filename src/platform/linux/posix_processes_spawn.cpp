#include "platform/linux/posix_processes_spawn.hpp"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/linux/child_mark.hpp"

namespace vl {
namespace {

// posix_spawn's two setting objects, destroyed on every path.
class SpawnSettings {
public:
    SpawnSettings() {
        actions_ok_ = posix_spawn_file_actions_init(&actions_) == 0;
        attr_ok_ = posix_spawnattr_init(&attr_) == 0;
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    ~SpawnSettings() {
        if (actions_ok_) posix_spawn_file_actions_destroy(&actions_);
        if (attr_ok_) posix_spawnattr_destroy(&attr_);
    }

    bool ready() const { return actions_ok_ && attr_ok_; }
    posix_spawn_file_actions_t* actions() { return &actions_; }
    posix_spawnattr_t* attr() { return &attr_; }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attr_{};
    bool actions_ok_ = false;
    bool attr_ok_ = false;
};

int set_up_streams(posix_spawn_file_actions_t* actions, const ChildStreams& streams) {
    const std::pair<int, int> targets[] = {{streams.in, 0}, {streams.out, 1}, {streams.err, 2}};
    for (auto [from, to] : targets) {
        if (from < 0) continue;
        if (int error = posix_spawn_file_actions_adddup2(actions, from, to)) return error;
    }
    // Whatever a library opened without close-on-exec stays behind too.
    return posix_spawn_file_actions_addclosefrom_np(actions, 3);
}

int set_up_attributes(posix_spawnattr_t* attr) {
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    if (int error = posix_spawnattr_setsigdefault(attr, &all)) return error;
    if (int error = posix_spawnattr_setsigmask(attr, &none)) return error;
    if (int error = posix_spawnattr_setpgroup(attr, 0)) return error;
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP;
    return posix_spawnattr_setflags(attr, flags);
}

std::vector<char*> argument_vector(const ProcessCommand& command) {
    std::vector<char*> argv;
    argv.reserve(command.args.size() + 2);
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const auto& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void UniqueFd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::expected<PipeEnds, int> make_pipe(bool nonblocking_read) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
    PipeEnds ends{UniqueFd(fds[0]), UniqueFd(fds[1])};
    if (nonblocking_read && ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK) != 0) {
        return std::unexpected(errno);
    }
    return ends;
}

std::expected<UniqueFd, int> open_null_input() {
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno);
    return UniqueFd(fd);
}

int open_process_fd(pid_t pid) {
    // Called directly: the C library's header for it lacks C linkage in C++.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

std::expected<pid_t, int> spawn_child(const ProcessCommand& command, const ChildStreams& streams) {
    SpawnSettings settings;
    if (!settings.ready()) return std::unexpected(ENOMEM);
    if (int error = set_up_streams(settings.actions(), streams)) return std::unexpected(error);
    if (int error = set_up_attributes(settings.attr())) return std::unexpected(error);
    auto argv = argument_vector(command);
    auto spawn = command.lookup == ProgramLookup::search_path ? posix_spawnp : posix_spawn;
    // Marked, so that what the child plays stays out of the capture even after it is orphaned.
    std::vector<std::string> environment = marked_child_environment();
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int error = spawn(&pid, command.program.c_str(), settings.actions(), settings.attr(), argv.data(), envp.data());
    if (error != 0) return std::unexpected(error);
    return pid;
}

}  // namespace vl
