// The first bytes of a connection through the sniffer, and a blob request
// head read as the blob handler reads it: in pieces until the blank line,
// refused past the head limit. A failure is answered with a whole response.
#include <string>

#include "clip/blob_request.hpp"
#include "fuzz_target.hpp"
#include "link/sniff.hpp"
#include "util/json.hpp"

VELMORA_FUZZ_TARGET(blob_request) {
    (void)vl::classify_first_bytes(bytes.substr(0, vl::kSniffLength));
    std::string head;
    for (std::size_t at = 0; at < bytes.size(); at += vl::kHeadReadPiece) {
        head.append(bytes.substr(at, vl::kHeadReadPiece));
        if (auto end = vl::head_end(head)) {
            FUZZ_CHECK(*end <= head.size() && head.substr(0, *end).ends_with("\r\n\r\n"));
            auto request = vl::parse_blob_request(head);
            if (!request) {
                FUZZ_CHECK(!vl::reason_phrase(request.error().status).empty());
                auto text = vl::json_response_text(request.error().status, vl::Json{{"error", request.error().message}});
                FUZZ_CHECK(text.starts_with("HTTP/1.1 "));
            }
            return;
        }
        if (head.size() > vl::kHeadLimit) return;
    }
}
