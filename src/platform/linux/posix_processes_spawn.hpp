// Starting one child with posix_spawn, and the descriptors handed to it.
#pragma once

#include <expected>
#include <utility>

#include <sys/types.h>

#include "platform/processes.hpp"

namespace vl {

// Owns one descriptor; closes it when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset();
    // Gives up ownership: the caller closes it.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

struct PipeEnds {
    UniqueFd read;
    UniqueFd write;
};

// Both ends close-on-exec; the error number on failure. The read end is
// non-blocking when asked (the write end, the child's, never is).
std::expected<PipeEnds, int> make_pipe(bool nonblocking_read = false);
std::expected<UniqueFd, int> open_null_input();

// A descriptor that becomes readable when the child ends (pidfd); -1 with
// errno set when there is none.
int open_process_fd(pid_t pid);

// The descriptors that become the child's standard input, output and error;
// -1 keeps the companion's own.
struct ChildStreams {
    int in = -1;
    int out = -1;
    int err = -1;
};

// Starts the child as the leader of a new process group (so that it can be
// ended as a whole and a terminal's Ctrl+C does not reach it), with default
// signal dispositions (SIGPIPE is ignored here), an empty signal mask, and
// no descriptor but 0, 1 and 2. The error number when it cannot start,
// including a program that exists but cannot be executed.
std::expected<pid_t, int> spawn_child(const ProcessCommand& command, const ChildStreams& streams);

}  // namespace vl
