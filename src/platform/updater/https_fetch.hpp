// Fetching a document over HTTPS (libcurl) with the peer's certificate and
// host name checked, https only (redirects included), a size limit and time
// limits.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace vl {

struct FetchOptions {
    std::size_t max_bytes = 1024 * 1024;
    // The whole transfer, when it has a limit.
    std::optional<std::chrono::seconds> total_limit;
    // A transfer slower than this many bytes a second for `stall_limit` is given up.
    long stall_bytes_per_second = 1;
    std::chrono::seconds stall_limit{30};
    // A certificate authority file to trust instead of the system's (tests only).
    std::optional<std::string> ca_file;
    // The body's announced length once the headers are in (0 when unknown),
    // then the length of each piece as it arrives.
    std::function<void(std::uint64_t content_length)> on_start;
    std::function<void(std::size_t chunk_length)> on_chunk;
};

// The body of a successful (2xx) answer; any other answer or failure is an error.
std::expected<std::string, std::string> https_get(const std::string& url, const FetchOptions& options);

}  // namespace vl
