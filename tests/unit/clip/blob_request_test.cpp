#include <gtest/gtest.h>

#include "clip/blob_request.hpp"

namespace vl {
namespace {

struct HeadCase {
    const char* name;
    std::string bytes;
    std::string method;
    std::string id;
    std::optional<std::uint64_t> length;
    std::string body;
};

TEST(BlobRequest, ParsesTheHead) {
    const HeadCase cases[] = {
        {"get", "GET /blob/abc HTTP/1.1\r\nHost: x\r\n\r\n", "GET", "abc", std::nullopt, ""},
        {"query cut off", "GET /blob/abc?t=1 HTTP/1.1\r\n\r\n", "GET", "abc", std::nullopt, ""},
        {"no id", "GET /blob/ HTTP/1.1\r\n\r\n", "GET", "", std::nullopt, ""},
        {"other path", "GET /other HTTP/1.1\r\n\r\n", "GET", "", std::nullopt, ""},
        {"no target", "PUT\r\n\r\n", "PUT", "", std::nullopt, ""},
        {"length and early body", "PUT /blob/x HTTP/1.1\r\ncontent-LENGTH:  12 \r\n\r\nhello", "PUT", "x", 12, "hello"},
        {"last length decides", "PUT /blob/x HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\n", "PUT", "x", 7, ""},
        {"invalid length is absent", "PUT /blob/x HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: -1\r\n\r\n", "PUT", "x", std::nullopt, ""},
        {"length with sign", "PUT /blob/x HTTP/1.1\r\nContent-Length: +5\r\n\r\n", "PUT", "x", std::nullopt, ""},
        {"line without colon skipped", "PUT /blob/x HTTP/1.1\r\ngarbage\r\nContent-Length: 3\r\n\r\n", "PUT", "x", 3, ""},
        {"other encoding", "PUT /blob/x HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "PUT", "x", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto parsed = parse_blob_request(c.bytes);
        ASSERT_TRUE(parsed) << c.name;
        EXPECT_EQ(parsed->method, c.method) << c.name;
        EXPECT_EQ(parsed->id, c.id) << c.name;
        EXPECT_EQ(parsed->contentLength, c.length) << c.name;
        EXPECT_EQ(parsed->body, c.body) << c.name;
    }
}

TEST(BlobRequest, ChunkedInAnyCaseIsRefusedWhateverTheMethod) {
    for (const char* head : {"GET /blob/a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
                             "PUT /blob/a HTTP/1.1\r\ntransfer-encoding:  ChUnKeD \r\nContent-Length: 3\r\n\r\n"}) {
        auto parsed = parse_blob_request(head);
        ASSERT_FALSE(parsed) << head;
        EXPECT_EQ(parsed.error().status, 411);
        EXPECT_EQ(parsed.error().message, "chunked not supported");
    }
}

TEST(BlobRequest, HeadEndIsFoundAcrossPieces) {
    EXPECT_FALSE(head_end("GET /blob/a HTTP/1.1\r\n"));
    EXPECT_FALSE(head_end("GET /blob/a HTTP/1.1\r\n\r"));
    EXPECT_EQ(head_end("GET / \r\n\r\nrest"), 10u);
}

// The head's size decides before its end: one over the limit is refused
// even when its end has come with it, and body bytes after a head that fits
// do not count.
TEST(BlobRequest, HeadStateJudgesTheSizeBeforeTheEnd) {
    auto head_of = [](std::size_t size) {
        std::string request = "GET /blob/a HTTP/1.1\r\nX: ";
        request.append(size - request.size(), 'x');
        return request;
    };
    struct Case {
        std::string bytes;
        HeadState state;
    };
    const Case cases[] = {
        {head_of(100), HeadState::incomplete},
        {head_of(100) + "\r\n\r\n", HeadState::complete},
        {head_of(kHeadLimit) + "\r\n\r\n", HeadState::complete},
        {head_of(kHeadLimit) + "\r\n\r\n" + std::string(5000, 'b'), HeadState::complete},
        {head_of(kHeadLimit + 1) + "\r\n\r\n", HeadState::too_large},
        {head_of(17 * 1024) + "\r\n\r\n", HeadState::too_large},
        {head_of(kHeadLimit), HeadState::incomplete},
        {head_of(kHeadLimit + 1), HeadState::too_large},
    };
    for (const Case& c : cases) EXPECT_EQ(head_state(c.bytes), c.state) << c.bytes.size();
}

TEST(BlobRequest, ResponseTexts) {
    EXPECT_EQ(json_response_text(404, Json{{"error", "natv.clipExpired|"}}),
              "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 29\r\n"
              "Connection: close\r\n\r\n{\"error\":\"natv.clipExpired|\"}");
    EXPECT_EQ(json_response_text(200, Json{{"path", "C:\\a"}, {"ok", true}}),
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 26\r\n"
              "Connection: close\r\n\r\n{\"ok\":true,\"path\":\"C:\\\\a\"}");
    EXPECT_EQ(blob_ok_header("image/png", 42),
              "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 42\r\nConnection: close\r\n\r\n");
    const std::pair<int, const char*> reasons[] = {{200, "OK"}, {404, "Not Found"}, {408, "Request Timeout"},
                                                   {411, "Length Required"}, {413, "Payload Too Large"},
                                                   {400, "Error"}, {405, "Error"}, {431, "Error"}, {500, "Error"}};
    for (auto [status, reason] : reasons) EXPECT_EQ(reason_phrase(status), reason) << status;
}

}  // namespace
}  // namespace vl
