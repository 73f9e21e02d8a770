#include "clip/blob_http.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "clip/blob_request.hpp"
#include "clip/blob_transfer.hpp"
#include "clip/clip_events.hpp"
#include "clip/clip_limits.hpp"
#include "clip/clip_state.hpp"
#include "clip/clipboard_access.hpp"
#include "clip/received_files.hpp"
#include "core/app.hpp"
#include "link/link_state.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"
#include "util/error_text.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"

namespace vl {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

constexpr auto kDrainTime = std::chrono::seconds(1);
constexpr std::uint64_t kUploadSlack = 1024;
constexpr std::string_view kJoinFailure = "the clipboard task ended without a result";
constexpr std::string_view kTooManyUploads = "too many uploads at once";

template <class T>
using HttpResult = std::expected<T, HttpFailure>;

// One read of at most the buffer's size, abandoned at the deadline: the
// bytes read (0 once the peer has closed its side), or the failure.
asio::awaitable<HttpResult<std::size_t>> read_before(tcp::socket& socket, asio::mutable_buffer buffer,
                                                     std::chrono::steady_clock::time_point deadline) {
    asio::steady_timer timer(socket.get_executor(), deadline);
    auto first = co_await (socket.async_read_some(buffer, use_tuple) || timer.async_wait(use_tuple));
    if (first.index() == 1) co_return http_failure(408, "timeout");
    auto [error, count] = std::get<0>(first);
    if (error == asio::error::eof) co_return std::size_t{0};
    if (error) co_return http_failure(400, io_error_text(error));
    co_return count;
}

// The head, within one deadline for all of it.
asio::awaitable<HttpResult<BlobRequest>> read_head(tcp::socket& socket) {
    auto deadline = std::chrono::steady_clock::now() + kHeadDeadline;
    std::string head;
    std::array<char, kHeadReadPiece> piece{};
    for (;;) {
        auto count = co_await read_before(socket, asio::buffer(piece), deadline);
        if (!count) co_return std::unexpected(count.error());
        if (*count == 0) co_return http_failure(400, "closed");
        head.append(piece.data(), *count);
        switch (head_state(head)) {
            case HeadState::too_large: co_return http_failure(431, "header too large");
            case HeadState::complete: co_return parse_blob_request(head);
            case HeadState::incomplete: break;
        }
    }
}

void shutdown_send(tcp::socket& socket) {
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> write_json_response(tcp::socket& socket, int status, const Json& value) {
    std::string text = json_response_text(status, value);
    co_await asio::async_write(socket, asio::buffer(text), use_tuple);
    shutdown_send(socket);
}

// Reads and drops what the client still sends, for about a second, so that
// closing with unread bytes does not reset the connection before the client
// has read the answer.
asio::awaitable<void> drain(tcp::socket& socket) {
    auto deadline = std::chrono::steady_clock::now() + kDrainTime;
    std::vector<char> sink(16384);
    while (std::chrono::steady_clock::now() < deadline) {
        asio::steady_timer timer(socket.get_executor(), deadline);
        auto first = co_await (socket.async_read_some(asio::buffer(sink), use_tuple) || timer.async_wait(use_tuple));
        if (first.index() == 1) break;
        const auto& read = std::get<0>(first);
        if (std::get<0>(read) || std::get<1>(read) == 0) break;
    }
}

// `unread`: the request may still be arriving (its head was cut short, or
// an upload's body was not read whole), and is drained before the close.
asio::awaitable<void> answer_failure(tcp::socket& socket, const HttpFailure& failed, bool unread) {
    Json body = error_payload(failed.message);
    co_await write_json_response(socket, failed.status, body);
    if (unread) co_await drain(socket);
}

// ---- download ---------------------------------------------------------

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// After the head has gone out, a failure can only end the connection: the
// client sees fewer bytes than announced.
void abort_download(tcp::socket& socket, const HttpFailure& failed) {
    log_line("warn", "clip", "http " + std::to_string(failed.status) + " failed: " + failed.message);
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

// True when the body went out whole; false when it was cut off (the
// connection is then closed already).
bool sent_whole(tcp::socket& socket, const TransferResult& sent) {
    if (sent) return true;
    abort_download(socket, sent.error());
    return false;
}

asio::awaitable<HttpResult<bool>> send_blob_bytes(tcp::socket& socket, const std::string& mime, const BlobBytes& bytes) {
    std::string head = blob_ok_header(mime, bytes->size());
    co_return sent_whole(socket, co_await send_bytes(socket, head, *bytes));
}

// Sends exactly the length read when the file was opened, even when the
// file grows meanwhile; a file that shrinks ends the connection early.
asio::awaitable<HttpResult<bool>> send_blob_file(tcp::socket& socket, const std::string& mime,
                                                 const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) co_return http_failure(404, key_with_io_error("natv.clipRead", last_error()));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) co_return http_failure(500, os_error_text(errno));
    if (!S_ISREG(st.st_mode)) co_return http_failure(404, key_with_io_error("natv.clipRead", std::make_error_code(std::errc::invalid_argument)));
    auto length = static_cast<std::uint64_t>(st.st_size);
    std::string head = blob_ok_header(mime, length);
    co_return sent_whole(socket, co_await send_file(socket, head, file.get(), length));
}

// True when the download went out whole; false when it was cut off (the
// connection is then closed already).
asio::awaitable<HttpResult<bool>> serve_download(App& app, tcp::socket& socket, const BlobRequest& request) {
    auto blob = app.clip->SHARED_BLOBS.look_up(request.id);
    if (!blob) co_return http_failure(404, blob.error());
    HttpResult<bool> sent;
    if (std::holds_alternative<BlobBytes>(blob->source)) {
        sent = co_await send_blob_bytes(socket, blob->mime, std::get<BlobBytes>(blob->source));
    } else {
        sent = co_await send_blob_file(socket, blob->mime, std::get<std::filesystem::path>(blob->source));
    }
    if (sent && *sent) log_line("debug", "clip", "sent blob (" + blob->mime + ")");
    co_return sent;
}

// ---- upload -----------------------------------------------------------

asio::awaitable<HttpResult<Json>> paste_if_asked(App& app, const UploadSlot& slot, Json answer) {
    if (slot.paste) {
        auto pressed = co_await press_paste(app);
        if (!pressed) co_return http_failure(500, pressed.error());
    }
    co_return answer;
}

asio::awaitable<HttpResult<Json>> receive_image(App& app, tcp::socket& socket, const BlobRequest& request,
                                                const UploadSlot& slot) {
    std::string bytes;  // grows with what arrives, not with what was announced
    auto received = co_await receive_body(socket, request.body, *request.contentLength, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return std::expected<void, std::string>{};
    });
    if (!received) co_return std::unexpected(received.error());
    ClipState& state = *app.clip;
    try {
        auto put_on_clipboard = [&state, &bytes] { return write_clipboard_image(state, bytes); };
        auto written = co_await state.image_work.on(app.runtime.blocking_pool()).run(put_on_clipboard);
        if (!written) co_return http_failure(500, written.error());
    } catch (const std::exception&) {
        co_return http_failure(500, std::string(kJoinFailure));
    }
    emit_clip_received(app, slot.from, "image");
    log_line("info", "clip", "received image (" + std::to_string(*request.contentLength) + " bytes)");
    co_return co_await paste_if_asked(app, slot, ok_payload());
}

HttpResult<std::filesystem::path> received_folder(App& app) {
    auto downloads = app.shell.download_dir();
    if (downloads) return *downloads / kReceivedFolderName;
    auto data = app.shell.data_dir();
    if (data) return *data / kReceivedFolderName;
    return http_failure(500, key_with_app_error("natv.clipWrite", data.error()));
}

asio::awaitable<HttpResult<Json>> receive_file(App& app, tcp::socket& socket, const BlobRequest& request,
                                               const UploadSlot& slot) {
    auto folder = received_folder(app);
    if (!folder) co_return std::unexpected(folder.error());
    auto part = PartFile::create(*folder, slot.name);
    if (!part) co_return http_failure(500, part.error());
    auto received = co_await receive_body(socket, request.body, *request.contentLength,
                                          [&part](std::string_view piece) { return part->write(piece); });
    if (!received) co_return std::unexpected(received.error());  // the part file goes with `part`
    auto target = part->commit();
    if (!target) co_return http_failure(500, target.error());
    ClipState& state = *app.clip;
    std::vector<std::string> paths{target->string()};
    try {
        auto listed = co_await run_blocking(app.runtime.blocking_pool(),
                                            [&state, &paths] { return write_clipboard_files(state, paths); });
        if (!listed) co_return http_failure(500, key_with_text("natv.clipWrite", listed.error().text()));
    } catch (const std::exception&) {
        co_return http_failure(500, std::string(kJoinFailure));
    }
    std::string path = target->string();
    emit_clip_received(app, slot.from, "file", &slot.name, &path);
    log_line("info", "clip", "received file (" + std::to_string(*request.contentLength) + " bytes)");
    Json answer = ok_payload();
    answer["path"] = path;
    co_return co_await paste_if_asked(app, slot, std::move(answer));
}

// One of a bounded number of uploads in progress, held for the upload's life.
class UploadTicket {
public:
    static std::optional<UploadTicket> take(std::atomic<std::size_t>& count, std::size_t bound) {
        if (count.fetch_add(1) >= bound) {
            count.fetch_sub(1);
            return std::nullopt;
        }
        return UploadTicket(count);
    }
    UploadTicket(UploadTicket&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}
    UploadTicket(const UploadTicket&) = delete;
    ~UploadTicket() {
        if (count_ != nullptr) count_->fetch_sub(1);
    }

private:
    explicit UploadTicket(std::atomic<std::size_t>& count) : count_(&count) {}
    std::atomic<std::size_t>* count_;
};

// A refused upload keeps its offer: the pad may try the same URL again.
asio::awaitable<HttpResult<Json>> receive_upload(App& app, tcp::socket& socket, const BlobRequest& request) {
    auto upload = UploadTicket::take(app.clip->uploads, kUploadsAtOnce);
    if (!upload) co_return http_failure(503, std::string(kTooManyUploads));
    auto slot = app.clip->PENDING_UPLOADS.take(request.id);
    if (!slot) co_return http_failure(404, slot.error());
    auto image_upload = slot->isFile ? std::optional<UploadTicket>()
                                     : UploadTicket::take(app.clip->image_uploads, kImageUploadsAtOnce);
    if (!slot->isFile && !image_upload) {
        app.clip->PENDING_UPLOADS.put_back(request.id, std::move(*slot));
        co_return http_failure(503, std::string(kTooManyUploads));
    }
    if (!request.contentLength) co_return http_failure(411, "missing content-length");
    if (*request.contentLength == 0 || *request.contentLength > slot->size + kUploadSlack) {
        co_return http_failure(413, std::string(kClipTooLarge));
    }
    if (slot->isFile) co_return co_await receive_file(app, socket, request, *slot);
    co_return co_await receive_image(app, socket, request, *slot);
}

asio::awaitable<void> finish_with_failure(tcp::socket& socket, const HttpFailure& failed, bool unread) {
    log_line("warn", "clip", "http " + std::to_string(failed.status) + " failed: " + failed.message);
    co_await answer_failure(socket, failed, unread);
}

}  // namespace

void remove_stale_part_files(App& app) {
    for (const auto& dir : {app.shell.download_dir(), app.shell.data_dir()}) {
        if (!dir) continue;
        const std::filesystem::path folder = *dir / kReceivedFolderName;
        if (std::size_t removed = remove_part_files(folder)) {
            log_line("info", "clip", "removed " + std::to_string(removed) + " part files of an earlier run from " +
                                         folder.string());
        }
    }
}

asio::awaitable<void> serve_blob_request(App& app, BlobSocket blob) {
    tcp::socket& socket = blob.socket;
    auto request = co_await read_head(socket);
    bool evicted = blob.pending.evicted();
    blob.pending.release();
    if (evicted) {  // shut down already, to make room for newer connections
        boost::system::error_code ec;
        auto peer = socket.remote_endpoint(ec);
        app.link->shed_waiting.note(ec ? std::string("?") : peer.address().to_string());
        co_return;
    }
    if (!request) {
        co_await answer_failure(socket, request.error(), true);
        co_return;
    }
    if (request->method == "GET") {
        auto sent = co_await serve_download(app, socket, *request);
        if (!sent) co_await finish_with_failure(socket, sent.error(), false);
        else if (*sent) shutdown_send(socket);
        co_return;
    }
    if (request->method != "PUT") {
        co_await finish_with_failure(socket, HttpFailure{405, "method not allowed"}, true);
        co_return;
    }
    auto answer = co_await receive_upload(app, socket, *request);
    if (!answer) {
        co_await finish_with_failure(socket, answer.error(), true);
        co_return;
    }
    co_await write_json_response(socket, 200, *answer);
}

}  // namespace vl
