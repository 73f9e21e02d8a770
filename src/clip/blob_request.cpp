#include "clip/blob_request.hpp"

#include <charconv>
#include <expected>

#include "clip/blob_stores.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr std::string_view kHeadTerminator = "\r\n\r\n";

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<std::uint64_t> unsigned_decimal(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The second word of the request line: "/blob/<id>[?query]" gives the id.
std::string id_from_target(std::string_view target) {
    if (!target.starts_with(kBlobUrlPrefix)) return {};
    target.remove_prefix(kBlobUrlPrefix.size());
    return std::string(target.substr(0, target.find('?')));
}

void read_request_line(std::string_view line, BlobRequest& request) {
    auto first_space = line.find(' ');
    request.method = std::string(line.substr(0, first_space));
    if (first_space == std::string_view::npos) return;
    std::string_view rest = line.substr(first_space + 1);
    request.id = id_from_target(rest.substr(0, rest.find(' ')));
}

}  // namespace

std::optional<std::size_t> head_end(std::string_view bytes) {
    auto at = bytes.find(kHeadTerminator);
    if (at == std::string_view::npos) return std::nullopt;
    return at + kHeadTerminator.size();
}

HeadState head_state(std::string_view bytes) {
    auto end = head_end(bytes);
    std::size_t head_size = end ? *end - kHeadTerminator.size() : bytes.size();
    if (head_size > kHeadLimit) return HeadState::too_large;
    return end ? HeadState::complete : HeadState::incomplete;
}

std::expected<BlobRequest, HttpFailure> parse_blob_request(std::string_view bytes) {
    BlobRequest request;
    auto end = head_end(bytes);
    std::size_t head_size = end ? *end - kHeadTerminator.size() : bytes.size();
    if (end) request.body = std::string(bytes.substr(*end));
    std::string head = valid_utf8(bytes.substr(0, head_size));
    std::string_view rest = head;
    bool first = true;
    while (true) {
        auto line_end = rest.find("\r\n");
        std::string_view line = rest.substr(0, line_end);
        if (first) {
            read_request_line(line, request);
            first = false;
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            std::string name = to_lower(trim(line.substr(0, colon)));
            std::string_view value = trim(line.substr(colon + 1));
            if (name == "content-length") {
                request.contentLength = unsigned_decimal(value);
            } else if (name == "transfer-encoding" && equals_ignoring_ascii_case(value, "chunked")) {
                return http_failure(411, "chunked not supported");
            }
        }
        if (line_end == std::string_view::npos) break;
        rest.remove_prefix(line_end + 2);
    }
    return request;
}

std::string_view reason_phrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 404: return "Not Found";
        case 408: return "Request Timeout";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        default: return "Error";
    }
}

std::string json_response_text(int status, const Json& value) {
    std::string body = dump_compact(value);
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_phrase(status)) +
                       "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: close\r\n\r\n";
    text += body;
    return text;
}

std::string blob_ok_header(std::string_view mime, std::uint64_t length) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(mime) + "\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\n\r\n";
}

}  // namespace vl
