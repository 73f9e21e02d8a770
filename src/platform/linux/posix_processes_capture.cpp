#include "platform/linux/posix_processes_capture.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <expected>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/work_bounds.hpp"
#include "util/error_text.hpp"

namespace vl {
namespace {

namespace asio = boost::asio;
using asio::experimental::awaitable_operators::operator&&;
using Descriptor = asio::posix::stream_descriptor;
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

using ReadBuffer = std::array<char, kProcessReadChunk>;

enum class Drained { for_now, closed };

// Reads what the output holds now, up to `max_bytes`, into the sink.
std::expected<Drained, int> drain(int fd, OutputSink& sink, ReadBuffer& buffer, std::size_t max_bytes) {
    for (std::size_t taken = 0; taken < max_bytes;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            sink.take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            taken += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return Drained::closed;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return Drained::for_now;
        } else if (errno != EINTR) {
            return std::unexpected(errno);
        }
    }
    return Drained::for_now;
}

ProcessExit exit_of(int status) {
    if (WIFSIGNALED(status)) return ProcessExit{.code = 0, .signal = WTERMSIG(status)};
    return ProcessExit{.code = WEXITSTATUS(status), .signal = std::nullopt};
}

// The wait status of an ended child, or the error number.
std::expected<int, int> reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(errno);
    }
    return status;
}

// One child being collected. Everything runs on one strand, so the flags
// need no lock.
struct Child {
    pid_t pid;
    Descriptor pidfd;
    Descriptor out;
    Descriptor err;
    asio::steady_timer deadline;
    bool stop_reading = false;
    bool timed_out = false;
    int read_error = 0;

    // While the leader is not reaped its group id cannot have been reused.
    void end_group() { ::kill(-pid, SIGKILL); }

    // Readers take what is in their pipe and finish, without waiting for
    // whoever still holds its write end.
    void stop_reads() {
        stop_reading = true;
        boost::system::error_code ignored;
        if (out.is_open()) out.cancel(ignored);
        if (err.is_open()) err.cancel(ignored);
    }
};

asio::awaitable<void> read_output(Child& child, Descriptor& output, OutputSink& sink) {
    ReadBuffer buffer;
    while (output.is_open()) {
        if (child.stop_reading) {
            (void)drain(output.native_handle(), sink, buffer, kProcessFinalDrainBytes);
            break;
        }
        auto [waited] = co_await output.async_wait(Descriptor::wait_read, kNoThrow);
        if (waited == asio::error::operation_aborted) continue;
        // A chatty writer is read in slices, so the timer and others get their turn.
        auto drained = waited ? std::unexpected(waited.value())
                              : drain(output.native_handle(), sink, buffer, kProcessReadSlice);
        if (!drained) {
            child.read_error = drained.error();
            child.end_group();
            child.stop_reads();
            break;
        }
        if (*drained == Drained::closed) break;
    }
    boost::system::error_code ignored;
    output.close(ignored);
}

asio::awaitable<void> wait_for_exit(Child& child, RunEnd end) {
    auto [waited] = co_await child.pidfd.async_wait(Descriptor::wait_read, kNoThrow);
    if (waited) child.end_group();  // cannot watch it: end it, and reap below
    if (end == RunEnd::program_ended || waited) {
        child.end_group();
        child.stop_reads();
    }
}

void arm_deadline(Child& child, std::optional<std::chrono::milliseconds> limit) {
    if (!limit) return;
    child.deadline.expires_after(*limit);
    child.deadline.async_wait([&child](const boost::system::error_code& error) {
        if (error) return;
        child.timed_out = true;
        child.end_group();
        child.stop_reads();
    });
}

}  // namespace

asio::awaitable<RunResult> collect_child(pid_t pid, UniqueFd out, UniqueFd err, CaptureRequest request,
                                         OutputSink& out_sink, OutputSink& err_sink) {
    auto executor = co_await asio::this_coro::executor;
    int pidfd = open_process_fd(pid);
    if (pidfd < 0) {
        int error = errno;
        ::kill(-pid, SIGKILL);
        (void)reap(pid);
        co_return std::unexpected(RunFailure{RunFailureKind::wait, os_error_text(error)});
    }
    Child child{pid,
                Descriptor(executor, pidfd),
                Descriptor(executor, out.release()),
                Descriptor(executor, err.release()),
                asio::steady_timer(executor)};
    arm_deadline(child, request.time_limit);
    co_await (read_output(child, child.out, out_sink) && read_output(child, child.err, err_sink) &&
              wait_for_exit(child, request.end));
    child.deadline.cancel();
    auto status = reap(pid);  // it has ended: this does not block
    if (child.timed_out) co_return std::unexpected(RunFailure{RunFailureKind::timed_out, {}});
    if (child.read_error) co_return std::unexpected(RunFailure{RunFailureKind::wait, os_error_text(child.read_error)});
    if (!status) co_return std::unexpected(RunFailure{RunFailureKind::wait, os_error_text(status.error())});
    co_return exit_of(*status);
}

}  // namespace vl
