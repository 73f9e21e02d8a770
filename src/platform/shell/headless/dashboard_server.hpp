// The headless shell's dashboard server: one HTTP + WebSocket server on
// 127.0.0.1 that serves the page to a browser, carries its commands to native
// code and the program's events back to it.
//
//   GET|HEAD /, /<asset>             the page and its assets (public); Brotli
//                                    as stored when accepted; hashed names
//                                    cacheable for a year, the page never
//   GET  /__vl/login?token=T         sign-in: session cookie, redirect to /
//   POST /__vl/ipc/<command>         200 {"ok": v} | 200 {"err": t} | 404 {"err": t}
//   POST /__vl/svc/<svc>.<op>        the same, 403 when the call is refused
//   GET  /__vl/events                WebSocket: {"event": name, "payload": value}
//   GET|POST /__vl/storage           the page's storage: {"ok": {key: text}};
//                                    POST {"set": {…}, "remove": […]}
//   GET|POST /__vl/test/<path>       only with the test hooks
//
// A request with more than one Host header is refused (400); the sign-in
// needs Host 127.0.0.1:P too (403). Every /__vl/ request but the sign-in needs the session cookie or
// "Authorization: Bearer T" (401), Host 127.0.0.1:P (403), an Origin, when
// sent, of http://127.0.0.1:P (403), a JSON Content-Type on POST (415) and a
// body of at most 32 MiB (413), in that order. A page request for
// localhost:P is redirected to 127.0.0.1:P: the page's storage is scoped to
// its one origin.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/ipc.hpp"
#include "util/json.hpp"

namespace boost::asio {
class io_context;
}

namespace vl {

struct DashboardAsset {
    std::string content_type;
    std::string body;
    bool brotli = false;  // the body is the file Brotli-compressed, as stored
};

// A page file by path; `brotli_accepted` when the request accepts Brotli and
// the file may be sent as stored (the server asks for HTML plain, as it
// injects the bridge into it).
using DashboardAssets = std::function<std::optional<DashboardAsset>(std::string_view path, bool brotli_accepted)>;

// The content-security policy of HTML pages, given the server's origin and
// the policy sources ("'sha256-<base64>'") of the scripts it injects.
using DashboardPagePolicy =
    std::function<std::string(std::string_view origin, const std::vector<std::string>& script_hashes)>;

// Handlers run on a runtime thread and must not block; `done` may be called
// from any thread, exactly once.
struct DashboardHandlers {
    // POST /__vl/ipc/<command>: the command's name and its arguments object.
    IpcHandler command;
    // POST /__vl/svc/<service>.<operation>: name "service.operation".
    IpcHandler service;
    // GET|POST /__vl/storage: the page's storage, named "GET" (every item)
    // or "POST" (the changes as arguments); without it the path is unknown.
    IpcHandler storage;
    // Only with the test hooks: "<METHOD> <path below /__vl/test/>", e.g.
    // "GET window", "POST tray/click"; a GET has {} as its arguments.
    IpcHandler test;
    // The page ("/index.html" for "/") and its assets; nullopt -> 404.
    DashboardAssets asset;
    DashboardPagePolicy page_policy;
};

struct DashboardServerOptions {
    std::uint16_t port = 18089;  // 0 picks a free one
    std::string token;           // the secret: 64 lower-case hex characters
    bool test_hooks = false;     // serve /__vl/test/...
};

class DashboardServer {
public:
    // Binds 127.0.0.1:port at once; the server then runs on `io` (any number
    // of threads). A bind failure names the address and the system's error.
    static std::expected<std::unique_ptr<DashboardServer>, std::string> start(boost::asio::io_context& io,
                                                                              DashboardServerOptions options,
                                                                              DashboardHandlers handlers);
    DashboardServer(const DashboardServer&) = delete;
    DashboardServer& operator=(const DashboardServer&) = delete;
    // Stops accepting and closes every connection (on the runtime's threads,
    // shortly after).
    ~DashboardServer();

    std::uint16_t port() const;
    std::string origin() const;  // "http://127.0.0.1:P"

    // From any thread. Every events listener receives the events in emit
    // order; an event emitted while nobody listens is dropped.
    void emit(std::string event, OrderedJson payload);
    // From any thread: whether an events listener is connected now.
    bool has_listeners() const;

    struct Impl;

private:
    explicit DashboardServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// dashboard.json {"port", "token", "url" (the sign-in address)} in the
// runtime folder: folder 0700, file 0600, symlinks not followed.
std::expected<void, std::string> write_dashboard_session_file(const std::filesystem::path& runtime_dir,
                                                              std::uint16_t port, const std::string& token);

// The secret kept in the runtime folder's dashboard.json when that file is
// ours and private (so that an open page stays signed in across restarts of
// any kind within the session), else a fresh one.
std::expected<std::string, std::string> dashboard_secret(const std::filesystem::path& runtime_dir);

}  // namespace vl
