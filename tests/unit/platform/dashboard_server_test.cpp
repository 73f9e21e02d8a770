// The dashboard server on a real loopback port, driven by a Beast client.
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "platform/shell/headless/dashboard_bridge.hpp"
#include "platform/shell/headless/dashboard_limits.hpp"
#include "platform/shell/headless/dashboard_net.hpp"
#include "platform/shell/headless/dashboard_server.hpp"
#include "temp_dir.hpp"
#include "util/file_io.hpp"
#include "util/sha256.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
using Header = std::pair<std::string, std::string>;
using EventsClient = websocket::stream<beast::tcp_stream>;

const std::string kToken = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const std::string kPage = "<!doctype html><html lang=\"vi\"><head><title>t</title></head><body></body></html>";
constexpr auto kClientTimeout = 5s;
constexpr std::string_view kHashedScript = "/assets/index-fA25nfPv.js";

template <class Future>
auto await(Future future) {
    if (future.wait_for(kClientTimeout) != std::future_status::ready) throw std::runtime_error("client timed out");
    return future.get();
}

std::string header_of(const Response& response, std::string_view name) {
    auto found = response.find(name);
    return found == response.end() ? std::string() : std::string(found->value());
}

class DashboardServerTest : public testing::Test {
protected:
    void TearDown() override {
        server_.reset();
        for (auto& thread : repliers_) thread.join();
        work_.reset();
        io_.stop();
        for (auto& thread : runners_) thread.join();
    }

    void start(bool test_hooks = false) {
        auto started = DashboardServer::start(io_, {.port = 0, .token = kToken, .test_hooks = test_hooks}, handlers());
        ASSERT_TRUE(started) << started.error();
        server_ = std::move(*started);
        for (int i = 0; i < 2; ++i) runners_.emplace_back([this] { io_.run(); });
    }

    DashboardHandlers handlers() {
        DashboardHandlers h;
        h.command = [this](std::string name, Json args, IpcDone done) {
            if (name == "echo") return done(IpcOutcome::ok(std::move(args)));
            if (name == "fail") return done(IpcOutcome::err("natv.inputInit|no display"));
            if (name == "throw") throw std::runtime_error("bad args");
            if (name == "later") {
                repliers_.emplace_back([done] {
                    std::this_thread::sleep_for(20ms);
                    done(IpcOutcome::ok("late"));
                });
                return;
            }
            done(IpcOutcome::not_found("unknown command: " + name));
        };
        h.service = [](std::string name, Json, IpcDone done) {
            if (name == "app.version") return done(IpcOutcome::ok("26.11.2622"));
            done(IpcOutcome::forbidden(name + " is not allowed"));
        };
        h.test = [](std::string name, Json args, IpcDone done) { done(IpcOutcome::ok(Json{{"name", name}, {"args", args}})); };
        h.asset = [](std::string_view path, bool brotli) -> std::optional<DashboardAsset> {
            if (path == "/index.html") return DashboardAsset{"text/html", brotli ? "compressed page" : kPage, brotli};
            if (path == "/assets/app.js") return DashboardAsset{"text/javascript", "console.log(1)"};
            if (path == kHashedScript) {
                return brotli ? DashboardAsset{"text/javascript", "stored bytes", true}
                              : DashboardAsset{"text/javascript", "plain bytes"};
            }
            return std::nullopt;
        };
        h.page_policy = [](std::string_view origin, const std::vector<std::string>& hashes) {
            std::string policy = "connect-src 'self' " + std::string(origin) + "; script-src 'self'";
            for (const auto& hash : hashes) policy += " " + hash;
            return policy;
        };
        return h;
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(server_->port()); }
    std::string origin() const { return "http://" + host(); }

    beast::tcp_stream connect() {
        beast::tcp_stream stream(io_);
        stream.expires_after(kClientTimeout);
        await(stream.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), server_->port()), asio::use_future));
        return stream;
    }

    Response read_response(beast::tcp_stream& stream) {
        beast::flat_buffer buffer;
        Response response;
        stream.expires_after(kClientTimeout);
        await(http::async_read(stream, buffer, response, asio::use_future));
        return response;
    }

    // Host is 127.0.0.1:P unless the headers name one.
    Request make_request(http::verb method, std::string target, const std::vector<Header>& headers, std::string body) {
        Request request{method, target, 11};
        request.set(http::field::host, host());
        for (const auto& [name, value] : headers) request.set(name, value);
        request.body() = std::move(body);
        request.prepare_payload();
        return request;
    }

    Response send(beast::tcp_stream& stream, const Request& request) {
        stream.expires_after(kClientTimeout);
        await(http::async_write(stream, request, asio::use_future));
        return read_response(stream);
    }

    Response fetch(http::verb method, std::string target, const std::vector<Header>& headers = {},
                   std::string body = {}) {
        auto stream = connect();
        return send(stream, make_request(method, std::move(target), headers, std::move(body)));
    }

    Response fetch_raw(const std::string& text) {
        auto stream = connect();
        await(asio::async_write(stream, asio::buffer(text), asio::use_future));
        return read_response(stream);
    }

    std::vector<Header> bearer(std::vector<Header> more = {}) {
        more.emplace_back("Authorization", "Bearer " + kToken);
        return more;
    }

    std::vector<Header> json_post(std::vector<Header> more = {}) {
        more.emplace_back("Content-Type", "application/json");
        return bearer(std::move(more));
    }

    // An events listener; throws on a refused handshake, `refusal` then holding the reply.
    std::unique_ptr<EventsClient> listen(std::vector<Header> headers,
                                         websocket::response_type* refusal = nullptr) {
        auto client = std::make_unique<EventsClient>(connect());
        client->set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
            for (const auto& [name, value] : headers) request.set(name, value);
        }));
        websocket::response_type response;
        try {
            await(client->async_handshake(response, host(), "/__vl/events", asio::use_future));
        } catch (...) {
            if (refusal) *refusal = response;
            throw;
        }
        beast::get_lowest_layer(*client).expires_never();
        return client;
    }

    static std::string next_frame(EventsClient& client) {
        beast::flat_buffer buffer;
        await(client.async_read(buffer, asio::use_future));
        return beast::buffers_to_string(buffer.data());
    }

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
    std::vector<std::thread> runners_;
    std::vector<std::thread> repliers_;
    std::unique_ptr<DashboardServer> server_;
};

TEST_F(DashboardServerTest, SignInSetsASessionCookieThatCommandsAccept) {
    start();
    auto wrong = fetch(http::verb::get, "/__vl/login?token=" + std::string(64, 'f'));
    EXPECT_EQ(wrong.result_int(), 401u);
    EXPECT_EQ(wrong.body(), R"({"err":"wrong sign-in token"})");
    EXPECT_EQ(header_of(wrong, "Set-Cookie"), "");

    auto signed_in = fetch(http::verb::get, "/__vl/login?token=" + kToken);
    EXPECT_EQ(signed_in.result_int(), 303u);
    EXPECT_EQ(header_of(signed_in, "Location"), "/");
    std::string cookie = header_of(signed_in, "Set-Cookie");
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("; Path=/"), std::string::npos) << cookie;
    EXPECT_EQ(cookie.find(kToken), std::string::npos) << "the browser never stores the secret";

    std::string session = cookie.substr(0, cookie.find(';'));
    auto reply = fetch(http::verb::post, "/__vl/ipc/echo",
                       {{"Cookie", "theme=x; " + session}, {"Content-Type", "application/json"}, {"Origin", origin()}},
                       R"({"a":1})");
    EXPECT_EQ(reply.result_int(), 200u);
    EXPECT_EQ(reply.body(), R"({"ok":{"a":1}})");
}

TEST_F(DashboardServerTest, CommandsAndServicesReply) {
    start();
    auto stream = connect();  // one kept-alive connection for all of them
    struct Case {
        const char* target;
        const char* body;
        unsigned status;
        const char* reply;
    } cases[] = {
        {"/__vl/ipc/echo", R"({"x":[1,2]})", 200, R"({"ok":{"x":[1,2]}})"},
        {"/__vl/ipc/echo", "", 200, R"({"ok":{}})"},
        {"/__vl/ipc/fail", "{}", 200, R"({"err":"natv.inputInit|no display"})"},
        {"/__vl/ipc/later", "{}", 200, R"({"ok":"late"})"},
        {"/__vl/ipc/nope", "{}", 404, R"({"err":"unknown command: nope"})"},
        {"/__vl/ipc/throw", "{}", 500, R"({"err":"internal error: bad args"})"},
        {"/__vl/ipc/echo", "{", 400, nullptr},
        {"/__vl/ipc/echo", "[1]", 400, R"({"err":"arguments must be a JSON object"})"},
        {"/__vl/svc/app.version", "{}", 200, R"({"ok":"26.11.2622"})"},
        {"/__vl/svc/window.setPosition", "{}", 403, R"({"err":"window.setPosition is not allowed"})"},
    };
    for (const auto& c : cases) {
        auto reply = send(stream, make_request(http::verb::post, c.target, json_post(), c.body));
        EXPECT_EQ(reply.result_int(), c.status) << c.target;
        if (c.reply) {
            EXPECT_EQ(reply.body(), c.reply) << c.target;
        }
        EXPECT_EQ(header_of(reply, "Content-Type"), "application/json");
    }
}

TEST_F(DashboardServerTest, RefusesRequestsThatFailTheChecks) {
    start();
    const std::vector<Header> none;
    const std::vector<Header> json = {{"Content-Type", "application/json"}};
    struct Case {
        const char* what;
        http::verb method;
        std::string target;
        std::vector<Header> headers;
        unsigned status;
    } cases[] = {
        {"no credentials", http::verb::post, "/__vl/ipc/echo", json, 401},
        {"wrong bearer", http::verb::post, "/__vl/ipc/echo", {{"Authorization", "Bearer " + std::string(64, '0')}}, 401},
        {"unknown path needs sign-in too", http::verb::get, "/__vl/secret", none, 401},
        {"localhost host", http::verb::post, "/__vl/ipc/echo", json_post({{"Host", "localhost:1"}}), 403},
        {"foreign host", http::verb::post, "/__vl/ipc/echo", json_post({{"Host", "evil.example"}}), 403},
        {"foreign origin", http::verb::post, "/__vl/ipc/echo", json_post({{"Origin", "http://evil.example"}}), 403},
        {"form post", http::verb::post, "/__vl/ipc/echo", bearer({{"Content-Type", "text/plain"}}), 415},
        {"unknown path", http::verb::get, "/__vl/secret", bearer(), 404},
        {"test surface is off", http::verb::get, "/__vl/test/window", bearer(), 404},
        {"command by GET", http::verb::get, "/__vl/ipc/echo", bearer(), 405},
        {"events without upgrade", http::verb::get, "/__vl/events", bearer(), 426},
        {"unknown asset", http::verb::get, "/missing.png", none, 404},
    };
    for (const auto& c : cases) {
        auto reply = fetch(c.method, c.target, c.headers, c.method == http::verb::post ? "{}" : "");
        EXPECT_EQ(reply.result_int(), c.status) << c.what;
        auto body = parse_json(reply.body());
        ASSERT_TRUE(body && body->contains("err")) << c.what << ": " << reply.body();
    }
    EXPECT_EQ(fetch(http::verb::get, "/missing.png").body(), R"({"err":"asset not found: /missing.png"})");
}

TEST_F(DashboardServerTest, RefusesOversizedRequests) {
    start();
    std::string too_long = "POST /__vl/ipc/echo HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + kToken +
                           "\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(kDashboardMaxBodyBytes + 1) + "\r\n\r\n";
    auto body = fetch_raw(too_long);
    EXPECT_EQ(body.result_int(), 413u);
    EXPECT_EQ(body.body(), R"({"err":"request body too large"})");

    std::string unsigned_too_long = "POST /__vl/ipc/echo HTTP/1.1\r\nHost: " + host() +
                                    "\r\nContent-Type: application/json\r\nContent-Length: " +
                                    std::to_string(kDashboardMaxBodyBytes + 1) + "\r\n\r\n";
    EXPECT_EQ(fetch_raw(unsigned_too_long).result_int(), 401u) << "sign-in is checked before size";

    std::string big_headers = "GET / HTTP/1.1\r\nHost: " + host() + "\r\nX-Filler: " +
                              std::string(kDashboardMaxHeaderBytes, 'x') + "\r\n\r\n";
    EXPECT_EQ(fetch_raw(big_headers).result_int(), 431u);
}

TEST_F(DashboardServerTest, LocalhostIsRedirectedToTheOneOrigin) {
    start();
    std::string localhost = "localhost:" + std::to_string(server_->port());
    auto page = fetch(http::verb::get, "/assets/app.js?v=2", {{"Host", localhost}});
    EXPECT_EQ(page.result_int(), 307u);
    EXPECT_EQ(header_of(page, "Location"), origin() + "/assets/app.js?v=2");
    auto login = fetch(http::verb::get, "/__vl/login?token=" + kToken, {{"Host", localhost}});
    EXPECT_EQ(login.result_int(), 307u);
    EXPECT_EQ(header_of(login, "Location"), origin() + "/__vl/login?token=" + kToken);
    EXPECT_EQ(header_of(login, "Set-Cookie"), "");
}

TEST_F(DashboardServerTest, PageCarriesTheBridgeAndAPolicyThatAllowsIt) {
    start();
    auto page = fetch(http::verb::get, "/");
    ASSERT_EQ(page.result_int(), 200u);
    EXPECT_EQ(header_of(page, "Content-Type"), "text/html");
    const std::string& html = page.body();
    const std::string head = "<head><script>";
    auto script_at = html.find(head);
    ASSERT_NE(script_at, std::string::npos) << html;
    script_at += head.size();
    auto script_end = html.find("</script>", script_at);
    std::string script = html.substr(script_at, script_end - script_at);
    EXPECT_NE(script.find("window.__VELMORA__"), std::string::npos);
    EXPECT_EQ(html.substr(script_end + 9), "<title>t</title></head><body></body></html>");

    std::string policy = header_of(page, "Content-Security-Policy");
    EXPECT_EQ(policy, "connect-src 'self' " + origin() + "; script-src 'self' " + script_hash_source(script));

    auto asset = fetch(http::verb::get, "/assets/app.js");
    EXPECT_EQ(asset.body(), "console.log(1)");
    EXPECT_EQ(header_of(asset, "Content-Type"), "text/javascript");
    EXPECT_EQ(header_of(asset, "Content-Security-Policy"), "");
}

TEST_F(DashboardServerTest, FilesGoAsStoredWhenBrotliIsAcceptedWithTheirCaching) {
    start();
    const std::string hashed(kHashedScript);
    struct Case {
        const char* what;
        http::verb method;
        std::string target;
        const char* accept_encoding;
        const char* encoding;
        const char* cache_control;
        std::string body;
    } cases[] = {
        {"stored bytes when accepted", http::verb::get, hashed, "gzip, deflate, br", "br",
         "public, max-age=31536000, immutable", "stored bytes"},
        {"plain without Accept-Encoding", http::verb::get, hashed, nullptr, "", "public, max-age=31536000, immutable",
         "plain bytes"},
        {"plain when Brotli is refused", http::verb::get, hashed, "br;q=0, gzip", "",
         "public, max-age=31536000, immutable", "plain bytes"},
        {"a name without a hash is checked again", http::verb::get, "/assets/app.js", "br", "", "no-cache",
         "console.log(1)"},
        {"HEAD: the headers alone", http::verb::head, hashed, "br", "br", "public, max-age=31536000, immutable", ""},
    };
    for (const auto& c : cases) {
        std::vector<Header> headers;
        if (c.accept_encoding) headers.emplace_back("Accept-Encoding", c.accept_encoding);
        auto stream = connect();
        auto request = make_request(c.method, c.target, headers, "");
        stream.expires_after(kClientTimeout);
        await(http::async_write(stream, request, asio::use_future));
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        parser.skip(c.method == http::verb::head);
        await(http::async_read(stream, buffer, parser, asio::use_future));
        auto reply = parser.release();
        EXPECT_EQ(reply.result_int(), 200u) << c.what;
        EXPECT_EQ(header_of(reply, "Content-Encoding"), c.encoding) << c.what;
        EXPECT_EQ(header_of(reply, "Cache-Control"), c.cache_control) << c.what;
        EXPECT_EQ(header_of(reply, "Vary"), "Accept-Encoding") << c.what;
        EXPECT_EQ(header_of(reply, "Content-Type"), "text/javascript") << c.what;
        EXPECT_EQ(reply.body(), c.body) << c.what;
        if (c.method == http::verb::head) {
            EXPECT_EQ(header_of(reply, "Content-Length"), "12") << "the length of the GET's body";
        }
    }
    // The page is never stored, and never sent as stored: the bridge goes into it.
    auto page = fetch(http::verb::get, "/", {{"Accept-Encoding", "br"}});
    EXPECT_EQ(header_of(page, "Cache-Control"), "no-store");
    EXPECT_EQ(header_of(page, "Content-Encoding"), "");
    EXPECT_NE(page.body().find("window.__VELMORA__"), std::string::npos);
    EXPECT_EQ(fetch(http::verb::post, hashed).result_int(), 405u);
}

TEST_F(DashboardServerTest, HostIsNamedOnceAndCheckedAtSignInToo) {
    start();
    std::string twice = "GET / HTTP/1.1\r\nHost: " + host() + "\r\nHost: evil.example\r\n\r\n";
    auto doubled = fetch_raw(twice);
    EXPECT_EQ(doubled.result_int(), 400u);
    EXPECT_EQ(doubled.body(), R"({"err":"more than one Host header"})");
    std::string twice_signed = "POST /__vl/ipc/echo HTTP/1.1\r\nHost: evil.example\r\nHost: " + host() +
                               "\r\nAuthorization: Bearer " + kToken +
                               "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
    EXPECT_EQ(fetch_raw(twice_signed).result_int(), 400u);

    auto foreign = fetch(http::verb::get, "/__vl/login?token=" + kToken, {{"Host", "evil.example:80"}});
    EXPECT_EQ(foreign.result_int(), 403u);
    EXPECT_EQ(header_of(foreign, "Set-Cookie"), "");
}

TEST_F(DashboardServerTest, TestSurfaceRoutesMethodAndPath) {
    start(true);
    auto window = fetch(http::verb::get, "/__vl/test/window", bearer());
    EXPECT_EQ(window.body(), R"({"ok":{"args":{},"name":"GET window"}})");
    auto click = fetch(http::verb::post, "/__vl/test/tray/click", json_post(), R"({"id":"quit"})");
    EXPECT_EQ(click.body(), R"({"ok":{"args":{"id":"quit"},"name":"POST tray/click"}})");
    EXPECT_EQ(fetch(http::verb::get, "/__vl/test/window").result_int(), 401u);
}

TEST_F(DashboardServerTest, EventsReachListenersInEmitOrder) {
    start();
    server_->emit("lost", Json("nobody listens"));
    auto first = listen({{"Authorization", "Bearer " + kToken}, {"Origin", origin()}});
    auto second = listen({{"Authorization", "Bearer " + kToken}});
    constexpr int kEvents = 200;
    std::thread other([this] { server_->emit("from-another-thread", Json(0)); });
    other.join();
    for (int i = 1; i < kEvents; ++i) server_->emit("tick", Json{{"n", i}});
    for (auto* client : {first.get(), second.get()}) {
        EXPECT_EQ(next_frame(*client), R"({"event":"from-another-thread","payload":0})");
        for (int i = 1; i < kEvents; ++i) {
            ASSERT_EQ(next_frame(*client), R"({"event":"tick","payload":{"n":)" + std::to_string(i) + "}}");
        }
    }
}

TEST_F(DashboardServerTest, ListenersAreKnownWhileTheirSocketIsOpen) {
    start();
    EXPECT_FALSE(server_->has_listeners());
    auto listener = listen({{"Authorization", "Bearer " + kToken}});
    EXPECT_TRUE(server_->has_listeners());
    await(listener->async_close(websocket::close_code::normal, asio::use_future));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server_->has_listeners() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_FALSE(server_->has_listeners());
}

TEST_F(DashboardServerTest, EventsUpgradePassesTheChecks) {
    start();
    struct Case {
        const char* what;
        std::vector<Header> headers;
        unsigned status;
    } cases[] = {
        {"no credentials", {{"Origin", "http://127.0.0.1"}}, 401},
        {"foreign origin", {{"Authorization", "Bearer " + kToken}, {"Origin", "http://evil.example"}}, 403},
    };
    for (const auto& c : cases) {
        websocket::response_type refusal;
        EXPECT_THROW(listen(c.headers, &refusal), boost::system::system_error) << c.what;
        EXPECT_EQ(refusal.result_int(), c.status) << c.what;
    }
}

TEST_F(DashboardServerTest, AListenerThatFallsFarBehindIsClosed) {
    start();
    auto stalled = listen({{"Authorization", "Bearer " + kToken}});
    const Json payload(std::string(8 * 1024, 'x'));
    const int sent = static_cast<int>(kDashboardEventBacklog) * 3;
    for (int i = 0; i < sent; ++i) server_->emit("bulk", payload);
    int received = 0;
    try {
        for (;;) {
            next_frame(*stalled);
            ++received;
        }
    } catch (const boost::system::system_error& error) {
        EXPECT_EQ(error.code(), websocket::error::closed) << error.what();
    }
    EXPECT_LT(received, sent);
    EXPECT_EQ(stalled->reason().code, websocket::close_code::try_again_later);
}

TEST_F(DashboardServerTest, ABusyPortIsReportedWithTheSystemsText) {
    start();
    auto second = DashboardServer::start(io_, {.port = server_->port(), .token = kToken}, handlers());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "cannot listen on " + host() + ": Address already in use (os error 98)");
    EXPECT_EQ(server_->origin(), origin());
}

TEST_F(DashboardServerTest, RefusesAnUnusableSecret) {
    for (std::string token : {std::string(), std::string(64, 'A')}) {
        auto started = DashboardServer::start(io_, {.port = 0, .token = token}, handlers());
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(), "the dashboard secret must be 64 lower-case hex characters");
    }
}

mode_t mode_of(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(DashboardSessionFile, PrivateFolderAndFile) {
    TempDir temp;
    auto runtime = temp.path() / "com.orvane.velmora.app";
    ASSERT_TRUE(write_dashboard_session_file(runtime, 18089, kToken));
    EXPECT_EQ(mode_of(runtime), 0700u);
    EXPECT_EQ(mode_of(runtime / "dashboard.json"), 0600u);
    auto text = read_file(runtime / "dashboard.json");
    ASSERT_TRUE(text);
    auto session = parse_json(*text);
    ASSERT_TRUE(session);
    EXPECT_EQ(*session, Json({{"port", 18089},
                              {"token", kToken},
                              {"url", "http://127.0.0.1:18089/__vl/login?token=" + kToken}}));

    // A file left readable by others is closed again.
    ::chmod((runtime / "dashboard.json").c_str(), 0644);
    ASSERT_TRUE(write_dashboard_session_file(runtime, 5000, kToken));
    EXPECT_EQ(mode_of(runtime / "dashboard.json"), 0600u);
}

// The secret of the last run is taken again only from a file that is ours and
// closed to others; anything else gives a fresh secret.
TEST(DashboardSessionFile, SecretIsKeptOnlyFromAPrivateFileOfOurs) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& file, const std::filesystem::path& temp)> prepare;
        bool kept;
    } cases[] = {
        {"private file", [](const auto&, const auto&) {}, true},
        {"readable by others", [](const auto& file, const auto&) { ::chmod(file.c_str(), 0644); }, false},
        {"a symlink to a private file",
         [](const auto& file, const auto& temp) {
             std::filesystem::rename(file, temp / "moved.json");
             std::filesystem::create_symlink(temp / "moved.json", file);
         },
         false},
        {"another secret shape",
         [](const auto& file, const auto&) { ASSERT_TRUE(write_private_file(file, R"({"token":"ABC"})")); }, false},
        {"not JSON", [](const auto& file, const auto&) { ASSERT_TRUE(write_private_file(file, "{")); }, false},
        {"missing", [](const auto& file, const auto&) { std::filesystem::remove(file); }, false},
    };
    for (const auto& c : cases) {
        TempDir temp;
        auto runtime = temp.path() / "rt";
        ASSERT_TRUE(write_dashboard_session_file(runtime, 18089, kToken));
        c.prepare(runtime / "dashboard.json", temp.path());
        auto secret = dashboard_secret(runtime);
        ASSERT_TRUE(secret) << c.what << ": " << secret.error();
        EXPECT_EQ(secret->size(), 64u) << c.what;
        EXPECT_EQ(*secret == kToken, c.kept) << c.what;
    }
}

TEST(DashboardSessionFile, NeverWritesThroughASymlink) {
    TempDir temp;
    auto runtime = temp.path() / "rt";
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    auto elsewhere = temp.path() / "elsewhere";
    ASSERT_TRUE(write_file_in_place(elsewhere, "keep"));
    std::filesystem::create_symlink(elsewhere, runtime / "dashboard.json");
    EXPECT_FALSE(write_dashboard_session_file(runtime, 18089, kToken));
    EXPECT_EQ(*read_file(elsewhere), "keep");

    auto linked_dir = temp.path() / "linked";
    std::filesystem::create_directory_symlink(runtime, linked_dir);
    EXPECT_FALSE(write_dashboard_session_file(linked_dir, 18089, kToken));
}

}  // namespace
}  // namespace vl
