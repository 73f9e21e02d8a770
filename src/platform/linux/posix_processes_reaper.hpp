// Reaps detached children, so that a program started and never waited for
// leaves no zombie behind. One thread watches a process descriptor per child
// and collects each child's exit status as soon as it ends.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "platform/linux/posix_processes_spawn.hpp"

namespace vl {

class ChildReaper {
public:
    ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;
    // Children still running then are left to end on their own.
    ~ChildReaper();

    // Takes over a child that nobody else waits for.
    void adopt(pid_t pid);

private:
    struct Watched {
        pid_t pid;
        UniqueFd pidfd;
    };

    void serve();
    // Moves the newly adopted children into `watched`; false once stopping.
    bool take_adopted(std::vector<Watched>& watched);
    static void reap_ended(std::vector<Watched>& watched, const std::vector<bool>& ended);

    UniqueFd wake_;  // an eventfd that interrupts the wait
    std::mutex mutex_;
    std::vector<Watched> adopted_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vl
