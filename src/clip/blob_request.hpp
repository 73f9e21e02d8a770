// The request head of a blob transfer, and the texts of its responses.
// Pure: the HTTP handler reads the bytes and writes the texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/json.hpp"

namespace vl {

inline constexpr std::size_t kHeadReadPiece = 1024;
inline constexpr std::size_t kHeadLimit = 16384;

struct BlobRequest {
    std::string method;
    std::string id;
    std::optional<std::uint64_t> contentLength;
    std::string body;  // what followed the blank line in the bytes read with the head
};

// A failed request: the status and the message sent as {"error": message}.
struct HttpFailure {
    int status = 500;
    std::string message;
};

// A failed result with this status and message.
inline std::unexpected<HttpFailure> http_failure(int status, std::string message) {
    return std::unexpected(HttpFailure{status, std::move(message)});
}

// Where the head ends in what has been read so far: the offset just past
// "\r\n\r\n", or nullopt.
std::optional<std::size_t> head_end(std::string_view bytes);

// What the bytes read so far make of the head: its end is still to come,
// it is complete, or it is too large (more than kHeadLimit bytes before
// its end, or that many without an end). The size is judged first, so a
// head that is too large is refused however it ends.
enum class HeadState { incomplete, complete, too_large };
HeadState head_state(std::string_view bytes);

// Parses a complete head (`bytes` holds "\r\n\r\n"); a chunked
// Transfer-Encoding is refused with 411 whatever the method.
std::expected<BlobRequest, HttpFailure> parse_blob_request(std::string_view bytes);

std::string_view reason_phrase(int status);

// A complete JSON response with "Connection: close".
std::string json_response_text(int status, const Json& value);

// `blob_ok_header`: the head of a successful download.
std::string blob_ok_header(std::string_view mime, std::uint64_t length);

}  // namespace vl
