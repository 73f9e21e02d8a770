// The bare reference of the link benchmarks: a Boost.Beast server that
// accepts a connection, takes its WebSocket handshake, greets it with two
// text frames (a hello and a layout) and reads until it leaves. It answers
// "ping" with "pong" and, on "set_accent", sends every connection the layout
// with that colour, each connection writing from a queue of its own. No
// sniff, no registry, no limits, no file: what any Beast server costs, on as
// many threads as the companion's runtime. Prints "listening <port>" once
// bound on all IPv4 interfaces (port 0, or the first argument). A second
// argument names a file holding the layout (as the companion's layout.json,
// with an "accentColor" of board_1), else a small one is sent.
//
// Built with BARE_FAIR (bench_fair_ws_server) it is the reference that does
// the companion's own work and nothing else: the second argument is the
// companion's whole "sync_layout" message, sent as it is, in one frame; a
// "set_accent" rewrites that message's colours and saves its layout durably
// into the folder named by the third argument (write, fsync, rename, fsync of
// the folder) before it goes to every connection; a "press" sends
// Ctrl+Shift+K through XTest on $DISPLAY inline, ending with one round trip.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#ifdef BARE_FAIR
#include <fcntl.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr unsigned kWorkerThreads = 3;  // as the companion's runtime

const std::string kHello =
    R"({"type":"hello","payload":{"minClientProtocol":1,"name":"bare","os":"windows","protocol":5,"version":"0"}})";
const std::string kPong = R"({"type":"pong"})";
std::string g_layout = R"({"boards":[],"activeBoardId":"board_1"})";

#ifdef BARE_FAIR
constexpr bool kFair = true;
std::mutex g_greeting_lock;
std::string g_greeting;  // the companion's own "sync_layout" message, as it stands
std::string g_save_folder;
#else
constexpr bool kFair = false;
#endif

#ifndef BARE_FAIR
std::string sync_layout(const std::string& layout) { return R"({"type":"sync_layout","payload":)" + layout + "}"; }
#endif

// `text` with every accent colour set to `color` (seven characters, as "#a1b2c3").
std::string accents_set(std::string text, const std::string& color) {
    const std::string key = R"("accentColor":")";
    if (color.size() != 7) return text;
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size())) {
        if (text.compare(at + key.size(), 1, "#") == 0) text.replace(at + key.size(), 7, color);
    }
    return text;
}

#ifdef BARE_FAIR
void write_all(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
}

// The save a layout change costs: the document staged, flushed, renamed into
// place, and the folder flushed.
void durable_save(const std::string& message) {
    const std::string head = R"({"type":"sync_layout","payload":)";
    std::string document = message.substr(head.size(), message.size() - head.size() - 1);
    std::string staged = g_save_folder + "/layout.json.tmp", target = g_save_folder + "/layout.json";
    int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    write_all(fd, document);
    ::fsync(fd);
    ::close(fd);
    if (::rename(staged.c_str(), target.c_str()) != 0) std::abort();
    int folder = ::open(g_save_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(folder);
    ::close(folder);
}

// The message with the new colour, after its save; saves in arrival order.
std::string fair_accent(const std::string& color) {
    std::lock_guard guard(g_greeting_lock);
    g_greeting = accents_set(g_greeting, color);
    durable_save(g_greeting);
    return g_greeting;
}

std::mutex g_x_lock;
Display* g_display = nullptr;
KeyCode g_keys[3];

void press_inline() {
    std::lock_guard guard(g_x_lock);
    if (!g_display) return;
    for (KeyCode key : g_keys) XTestFakeKeyEvent(g_display, key, True, CurrentTime);
    for (int i = 2; i >= 0; --i) XTestFakeKeyEvent(g_display, g_keys[i], False, CurrentTime);
    XSync(g_display, False);
}
#endif

std::string greeting() {
#ifdef BARE_FAIR
    std::lock_guard guard(g_greeting_lock);
    return g_greeting;
#else
    return sync_layout(g_layout);
#endif
}

// A text of the message after `"color":"`, seven characters long.
std::string color_in(const std::string& text) {
    const std::string key = R"("color":")";
    auto at = text.find(key);
    return at == std::string::npos ? std::string() : text.substr(at + key.size(), 7);
}

// One connection's writer: texts queued from any thread, written in order on its strand.
class Session : public std::enable_shared_from_this<Session> {
public:
    explicit Session(tcp::socket socket) : ws_(std::move(socket)), wake_(ws_.get_executor()) {
        wake_.expires_at(asio::steady_timer::time_point::max());
    }

    void send(std::shared_ptr<const std::string> text) {
        asio::dispatch(ws_.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
            self->queue_.push_back(std::move(text));
            self->wake_.cancel();
        });
    }

    asio::awaitable<void> run();

private:
    asio::awaitable<void> write_queued() {
        while (open_) {
            if (queue_.empty()) {
                co_await wake_.async_wait(use_tuple);
                continue;
            }
            auto text = std::move(queue_.front());
            queue_.pop_front();
            auto [written, size] = co_await ws_.async_write(asio::buffer(*text), use_tuple);
            if (written) co_return;
        }
    }

    beast::websocket::stream<beast::tcp_stream> ws_;
    asio::steady_timer wake_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    bool open_ = true;
};

std::mutex g_sessions_lock;
std::set<std::shared_ptr<Session>> g_sessions;

void broadcast(const std::string& text) {
    auto shared = std::make_shared<const std::string>(text);
    std::lock_guard guard(g_sessions_lock);
    for (const auto& session : g_sessions) session->send(shared);
}

asio::awaitable<void> Session::run() {
    auto [accepted] = co_await ws_.async_accept(use_tuple);
    if (accepted) co_return;
    ws_.text(true);
    // The companion sends each message as one frame.
    if (kFair) ws_.auto_fragment(false);
    for (const std::string& frame : {kHello, greeting()}) {
        auto [written, size] = co_await ws_.async_write(asio::buffer(frame), use_tuple);
        if (written) co_return;
    }
    {
        std::lock_guard guard(g_sessions_lock);
        g_sessions.insert(shared_from_this());
    }
    asio::co_spawn(ws_.get_executor(), [self = shared_from_this()] { return self->write_queued(); }, asio::detached);
    beast::flat_buffer buffer;
    for (;;) {
        auto [read, size] = co_await ws_.async_read(buffer, use_tuple);
        if (read) break;
        std::string text = beast::buffers_to_string(buffer.data());
        buffer.consume(buffer.size());
        if (text.find(R"("type":"ping")") != std::string::npos) {
            send(std::make_shared<const std::string>(kPong));
        } else if (text.find(R"("type":"set_accent")") != std::string::npos) {
#ifdef BARE_FAIR
            broadcast(fair_accent(color_in(text)));
#else
            broadcast(accents_set(sync_layout(g_layout), color_in(text)));
#endif
        }
#ifdef BARE_FAIR
        else if (text.find(R"("type":"press")") != std::string::npos) {
            press_inline();
        }
#endif
    }
    open_ = false;
    wake_.cancel();
    std::lock_guard guard(g_sessions_lock);
    g_sessions.erase(shared_from_this());
}

asio::awaitable<void> accept_loop(tcp::acceptor& acceptor) {
    for (;;) {
        tcp::socket socket(asio::make_strand(acceptor.get_executor()));
        auto [error] = co_await acceptor.async_accept(socket, use_tuple);
        if (error) continue;
        auto executor = socket.get_executor();
        auto session = std::make_shared<Session>(std::move(socket));
        asio::co_spawn(executor, [session] { return session->run(); }, asio::detached);
    }
}

}  // namespace

int main(int argc, char** argv) {
    unsigned short port = argc > 1 ? static_cast<unsigned short>(std::atoi(argv[1])) : 0;
    if (argc > 2) {
        std::ifstream file(argv[2]);
        g_layout.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
#ifdef BARE_FAIR
    g_greeting = g_layout;
    g_save_folder = argc > 3 ? argv[3] : "/tmp";
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        XInitThreads();
        g_display = XOpenDisplay(display);
        if (!g_display) {
            std::fprintf(stderr, "cannot open display %s\n", display);
            return 1;
        }
        g_keys[0] = XKeysymToKeycode(g_display, XK_Control_L);
        g_keys[1] = XKeysymToKeycode(g_display, XK_Shift_L);
        g_keys[2] = XKeysymToKeycode(g_display, XK_k);
    }
#endif
    asio::io_context io(static_cast<int>(kWorkerThreads));
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::any(), port));
    std::printf("listening %u\n", static_cast<unsigned>(acceptor.local_endpoint().port()));
    std::fflush(stdout);
    asio::co_spawn(io, accept_loop(acceptor), asio::detached);
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < kWorkerThreads; ++i) workers.emplace_back([&io] { io.run(); });
    io.run();
}
