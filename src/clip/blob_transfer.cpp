#include "clip/blob_transfer.hpp"

#include <algorithm>
#include <cerrno>
#include <variant>
#include <vector>

#include <sys/sendfile.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "util/error_text.hpp"

namespace vl {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using steady = std::chrono::steady_clock;
using namespace asio::experimental::awaitable_operators;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// sendfile moves at most this much per call: as much as a socket's send
// buffer grows to, so that one call fills it.
constexpr std::size_t kSendfilePiece = std::size_t{4} << 20;
// A transfer whose socket never makes it wait lets the other work of its
// thread run after this many bytes.
constexpr std::uint64_t kTurnBytes = std::uint64_t{4} << 20;
constexpr std::string_view kFileEndedEarly = "the file ended before its announced length";

// When a byte of the body last moved.
class Progress {
public:
    void moved() { last_ = steady::now(); }
    steady::time_point last() const { return last_; }

private:
    steady::time_point last_ = steady::now();
};

// Completes once `progress` has stood still for `limit`. One timer serves the
// whole body: it is set to the limit past the last move, and only when it
// fires is the progress looked at and the timer set again.
asio::awaitable<void> stall(const Progress& progress, steady::duration limit) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        auto due = progress.last() + limit;
        if (steady::now() >= due) co_return;
        timer.expires_at(due);
        auto [error] = co_await timer.async_wait(use_tuple);
        if (error) co_return;  // the transfer ended first
    }
}

// The transfer's own result, or 408 "timeout" once it has stood still for
// `limit` (the transfer is then cancelled).
asio::awaitable<TransferResult> unless_stalled(asio::awaitable<TransferResult> transfer, const Progress& progress,
                                               steady::duration limit) {
    auto first = co_await (std::move(transfer) || stall(progress, limit));
    if (first.index() == 1) co_return http_failure(408, "timeout");
    co_return std::get<0>(std::move(first));
}

// One step moves what the kernel takes or gives at once: the bytes moved,
// and whether the socket must be waited for before the next step (it took
// less than it was offered, or nothing); or the failure.
struct Moved {
    std::size_t bytes = 0;
    bool wait = true;
};
using StepResult = std::expected<Moved, HttpFailure>;

template <class Call>
ssize_t uninterrupted(Call call) {
    ssize_t n;
    do n = call();
    while (n < 0 && errno == EINTR);
    return n;
}

// After a call that failed: nothing moved when it only would have blocked,
// else the failure with `status`.
StepResult blocked_or_failed(int status) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Moved{};
    return http_failure(status, os_error_text(errno));
}

// Bytes held in memory.
struct SendMemory {
    std::string_view rest;
    int flags = 0;

    bool done() const { return rest.empty(); }
    StepResult operator()(int socket) {
        ssize_t n = uninterrupted([&] { return ::send(socket, rest.data(), rest.size(), flags | MSG_NOSIGNAL); });
        if (n < 0) return blocked_or_failed(500);
        auto sent = static_cast<std::size_t>(n);
        rest.remove_prefix(sent);
        return Moved{sent, !rest.empty()};
    }
};

// The file's next bytes, never past `left`; an end of the file before them
// is a failure.
struct SendFileBytes {
    int file;
    std::uint64_t left;
    off_t offset = 0;

    bool done() const { return left == 0; }
    StepResult operator()(int socket) {
        auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, kSendfilePiece));
        ssize_t n = uninterrupted([&] { return ::sendfile(socket, file, &offset, count); });
        if (n < 0) return blocked_or_failed(500);
        if (n == 0) return http_failure(500, std::string(kFileEndedEarly));
        auto sent = static_cast<std::size_t>(n);
        left -= sent;
        return Moved{sent, sent < count};
    }
};

// The body's next piece, never past its end, handed to the sink.
struct ReceiveInto {
    const BodySink& sink;
    std::uint64_t left;
    std::vector<char> piece = std::vector<char>(kBodyReadPiece);

    bool done() const { return left == 0; }
    StepResult operator()(int socket) {
        auto ask = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
        ssize_t n = uninterrupted([&] { return ::recv(socket, piece.data(), ask, 0); });
        if (n < 0) return blocked_or_failed(400);
        if (n == 0) return http_failure(400, "closed early");
        if (auto taken = sink(std::string_view(piece.data(), static_cast<std::size_t>(n))); !taken) {
            return http_failure(500, taken.error());
        }
        // A short read may only have met the sender's pace: read again at once.
        left -= static_cast<std::uint64_t>(n);
        return Moved{static_cast<std::size_t>(n), false};
    }
};

// Runs `step` until it is done, waiting on the socket for `ready` whenever a
// step asks for it; a failed wait fails with `wait_status`. Each move is
// progress.
template <class Step>
asio::awaitable<TransferResult> pump(tcp::socket& socket, tcp::socket::wait_type ready, int wait_status,
                                     Progress& progress, Step& step) {
    std::uint64_t since_wait = 0;
    while (!step.done()) {
        auto moved = step(socket.native_handle());
        if (!moved) co_return std::unexpected(std::move(moved.error()));
        if (moved->bytes > 0) progress.moved();
        if (moved->wait && !step.done()) {
            since_wait = 0;
            auto [error] = co_await socket.async_wait(ready, use_tuple);
            if (error) co_return http_failure(wait_status, io_error_text(error));
            continue;
        }
        since_wait += moved->bytes;
        if (since_wait >= kTurnBytes) {
            since_wait = 0;
            co_await asio::post(socket.get_executor(), asio::use_awaitable);
        }
    }
    co_return TransferResult{};
}

// The head (held back by MSG_MORE to leave with the body's first bytes,
// unless there is no body: the kernel would hold it alone for 200 ms), then
// the body.
template <class Body>
asio::awaitable<TransferResult> send_head_and(tcp::socket& socket, Progress& progress, std::string_view head,
                                              Body& body) {
    SendMemory head_step{head, body.done() ? 0 : MSG_MORE};
    auto sent = co_await pump(socket, tcp::socket::wait_write, 500, progress, head_step);
    if (!sent) co_return sent;
    co_return co_await pump(socket, tcp::socket::wait_write, 500, progress, body);
}

void use_non_blocking_calls(tcp::socket& socket) {
    boost::system::error_code ignored;
    socket.native_non_blocking(true, ignored);
}

}  // namespace

asio::awaitable<TransferResult> send_bytes(tcp::socket& socket, std::string_view head, std::string_view bytes,
                                           steady::duration stall_limit) {
    use_non_blocking_calls(socket);
    Progress progress;
    SendMemory body{bytes};
    co_return co_await unless_stalled(send_head_and(socket, progress, head, body), progress, stall_limit);
}

asio::awaitable<TransferResult> send_file(tcp::socket& socket, std::string_view head, int file, std::uint64_t length,
                                          steady::duration stall_limit) {
    use_non_blocking_calls(socket);
    Progress progress;
    SendFileBytes body{file, length};
    co_return co_await unless_stalled(send_head_and(socket, progress, head, body), progress, stall_limit);
}

asio::awaitable<TransferResult> receive_body(tcp::socket& socket, std::string_view early, std::uint64_t wanted,
                                             const BodySink& sink, steady::duration stall_limit) {
    early = early.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(early.size(), wanted)));
    if (auto taken = sink(early); !taken) co_return http_failure(500, taken.error());
    if (early.size() == wanted) co_return TransferResult{};
    use_non_blocking_calls(socket);
    Progress progress;
    ReceiveInto body{sink, wanted - early.size()};
    co_return co_await unless_stalled(pump(socket, tcp::socket::wait_read, 400, progress, body), progress, stall_limit);
}

}  // namespace vl
