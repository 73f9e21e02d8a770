#include "platform/linux/posix_processes_reaper.hpp"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/error_text.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

void wake(int event_fd) {
    std::uint64_t one = 1;
    while (::write(event_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void drain(int event_fd) {
    std::uint64_t count = 0;
    while (::read(event_fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

// Used when no process descriptor can be had: one short thread per child.
void wait_in_own_thread(pid_t pid) {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error& error) {
        log_line("warn", "processes", std::string("cannot reap a child: ") + error.what());
    }
}

}  // namespace

ChildReaper::ChildReaper() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!wake_.valid()) {
        log_line("warn", "processes", "no eventfd for the child reaper: " + os_error_text(errno));
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

ChildReaper::~ChildReaper() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake(wake_.get());
    thread_.join();
}

void ChildReaper::adopt(pid_t pid) {
    int pidfd = thread_.joinable() ? open_process_fd(pid) : -1;
    if (pidfd < 0) {
        wait_in_own_thread(pid);
        return;
    }
    {
        std::lock_guard guard(mutex_);
        adopted_.push_back(Watched{pid, UniqueFd(pidfd)});
    }
    wake(wake_.get());
}

bool ChildReaper::take_adopted(std::vector<Watched>& watched) {
    std::lock_guard guard(mutex_);
    for (auto& child : adopted_) watched.push_back(std::move(child));
    adopted_.clear();
    return !stopping_;
}

void ChildReaper::reap_ended(std::vector<Watched>& watched, const std::vector<bool>& ended) {
    std::vector<Watched> still_running;
    for (std::size_t i = 0; i < watched.size(); ++i) {
        if (!ended[i]) {
            still_running.push_back(std::move(watched[i]));
            continue;
        }
        while (::waitpid(watched[i].pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    watched = std::move(still_running);
}

void ChildReaper::serve() {
    std::vector<Watched> watched;
    std::vector<pollfd> fds;
    for (;;) {
        fds.assign(1, pollfd{wake_.get(), POLLIN, 0});
        for (const auto& child : watched) fds.push_back(pollfd{child.pidfd.get(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR or a passing shortage
        std::vector<bool> ended;
        for (std::size_t i = 1; i < fds.size(); ++i) ended.push_back(fds[i].revents != 0);
        reap_ended(watched, ended);
        if (fds[0].revents == 0) continue;
        drain(wake_.get());
        if (!take_adopted(watched)) return;
    }
}

}  // namespace vl
