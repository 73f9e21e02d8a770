#include "platform/linux/posix_processes_capture.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/error_text.hpp"

namespace vl {
namespace {

using std::chrono::steady_clock;
using Deadline = std::optional<steady_clock::time_point>;

bool passed(const Deadline& deadline) { return deadline && steady_clock::now() >= *deadline; }

int poll_timeout(const Deadline& deadline) {
    if (!deadline) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - steady_clock::now()).count();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// The wait status of `pid`, or the error number.
std::expected<int, int> reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(errno);
    }
    return status;
}

// Ends the whole group while its leader is not yet reaped (so the group id
// cannot have been reused), then reaps the leader.
void end_group(pid_t pid) {
    ::kill(-pid, SIGKILL);
    (void)reap(pid);
}

RunFailure wait_failure(pid_t pid, int error) {
    end_group(pid);
    return RunFailure{RunFailureKind::wait, os_error_text(error)};
}

ProcessExit exit_of(int status) {
    if (WIFSIGNALED(status)) return ProcessExit{.code = 0, .signal = WTERMSIG(status)};
    return ProcessExit{.code = WEXITSTATUS(status), .signal = std::nullopt};
}

struct Output {
    UniqueFd fd;
    std::string text;
};

// Appends what can be read now; closes the descriptor at the end of the
// stream. The error number when reading fails.
std::optional<int> read_available(Output& output) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(output.fd.get(), buffer, sizeof buffer);
        if (n > 0) {
            output.text.append(buffer, static_cast<std::size_t>(n));
            return std::nullopt;
        }
        if (n == 0) {
            output.fd.reset();
            return std::nullopt;
        }
        if (errno != EINTR) return errno;
    }
}

}  // namespace

RunResult collect_child(pid_t pid, UniqueFd out, UniqueFd err, Deadline deadline) {
    UniqueFd pidfd(open_process_fd(pid));
    if (!pidfd.valid()) return std::unexpected(wait_failure(pid, errno));
    Output outputs[2] = {Output{std::move(out), {}}, Output{std::move(err), {}}};
    bool exited = false;
    while (!exited || outputs[0].fd.valid() || outputs[1].fd.valid()) {
        // Checked here as well, since a child that writes without pause keeps poll from ever timing out.
        if (passed(deadline)) {
            end_group(pid);
            return std::unexpected(RunFailure{RunFailureKind::timed_out, {}});
        }
        pollfd fds[3];
        Output* sources[3] = {};
        nfds_t count = 0;
        for (auto& output : outputs) {
            if (!output.fd.valid()) continue;
            sources[count] = &output;
            fds[count++] = pollfd{output.fd.get(), POLLIN, 0};
        }
        if (!exited) fds[count++] = pollfd{pidfd.get(), POLLIN, 0};
        int ready = ::poll(fds, count, poll_timeout(deadline));
        if (ready < 0 && errno != EINTR) return std::unexpected(wait_failure(pid, errno));
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (sources[i] == nullptr) {
                exited = true;
            } else if (auto error = read_available(*sources[i])) {
                return std::unexpected(wait_failure(pid, *error));
            }
        }
    }
    auto status = reap(pid);
    if (!status) return std::unexpected(RunFailure{RunFailureKind::wait, os_error_text(status.error())});
    return CapturedRun{exit_of(*status), std::move(outputs[0].text), std::move(outputs[1].text)};
}

}  // namespace vl
