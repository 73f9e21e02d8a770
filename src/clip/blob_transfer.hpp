// A blob's body on the connection, at the kernel's pace: a download goes out
// by sendfile (or by send, for bytes held in memory), an upload comes in by
// large reads, and either waits on the socket only when the kernel would
// block. One watch covers the whole body: the transfer is ended once no byte
// has moved for the stall limit, however long it takes in all. The socket
// is left in non-blocking mode.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "clip/blob_request.hpp"
#include "clip/clip_limits.hpp"

namespace vl {

using TransferResult = std::expected<void, HttpFailure>;
// Takes one piece of an upload's body; the error's text on failure.
using BodySink = std::function<std::expected<void, std::string>(std::string_view)>;

// Sends `head`, then `bytes`, whole. Fails with 500 and the error's text, or
// 408 "timeout" once the peer has taken no byte for `stall_limit`.
boost::asio::awaitable<TransferResult> send_bytes(boost::asio::ip::tcp::socket& socket, std::string_view head,
                                                  std::string_view bytes,
                                                  std::chrono::steady_clock::duration stall_limit = kBodyStallLimit);

// Sends `head`, then the first `length` bytes of the open regular file
// `file`: never more, when the file has grown since `length` was read, and
// a failure (500), when it ends before them. Otherwise fails as send_bytes.
boost::asio::awaitable<TransferResult> send_file(boost::asio::ip::tcp::socket& socket, std::string_view head, int file,
                                                 std::uint64_t length,
                                                 std::chrono::steady_clock::duration stall_limit = kBodyStallLimit);

// Receives exactly `wanted` bytes into `sink`: first those of `early` (read
// with the head; any beyond `wanted` are dropped), then reads of at most what
// is still missing, so nothing after the body is read. Fails with 400 "closed
// early" or the error's text, 500 and the sink's text, or 408 "timeout" once
// no byte has come for `stall_limit`.
boost::asio::awaitable<TransferResult> receive_body(boost::asio::ip::tcp::socket& socket, std::string_view early,
                                                    std::uint64_t wanted, const BodySink& sink,
                                                    std::chrono::steady_clock::duration stall_limit = kBodyStallLimit);

}  // namespace vl
