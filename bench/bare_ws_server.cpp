// The bare reference of the link benchmarks: a Boost.Beast server that
// accepts a connection, takes its WebSocket handshake, greets it with two
// text frames (a hello and a layout) and reads until it leaves. No sniff, no
// registry, no limits: what any Beast server costs per connection, on as many
// threads as the companion's runtime. Prints "listening <port>" once bound
// on all IPv4 interfaces (port 0, or the first argument).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr unsigned kWorkerThreads = 3;  // as the companion's runtime

const std::string kHello =
    R"({"type":"hello","payload":{"minClientProtocol":1,"name":"bare","os":"windows","protocol":5,"version":"0"}})";
const std::string kLayout = R"({"type":"sync_layout","payload":{"boards":[],"activeBoardId":"board_1"}})";

asio::awaitable<void> greet_and_read(tcp::socket socket) {
    beast::websocket::stream<beast::tcp_stream> ws(std::move(socket));
    auto [accepted] = co_await ws.async_accept(use_tuple);
    if (accepted) co_return;
    ws.text(true);
    for (const std::string* frame : {&kHello, &kLayout}) {
        auto [written, size] = co_await ws.async_write(asio::buffer(*frame), use_tuple);
        if (written) co_return;
    }
    beast::flat_buffer buffer;
    for (;;) {
        auto [read, size] = co_await ws.async_read(buffer, use_tuple);
        if (read) co_return;
        buffer.consume(buffer.size());
    }
}

asio::awaitable<void> accept_loop(tcp::acceptor& acceptor) {
    for (;;) {
        tcp::socket socket(asio::make_strand(acceptor.get_executor()));
        auto [error] = co_await acceptor.async_accept(socket, use_tuple);
        if (error) continue;
        auto executor = socket.get_executor();
        asio::co_spawn(executor, greet_and_read(std::move(socket)), asio::detached);
    }
}

}  // namespace

int main(int argc, char** argv) {
    unsigned short port = argc > 1 ? static_cast<unsigned short>(std::atoi(argv[1])) : 0;
    asio::io_context io(static_cast<int>(kWorkerThreads));
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::any(), port));
    std::printf("listening %u\n", static_cast<unsigned>(acceptor.local_endpoint().port()));
    std::fflush(stdout);
    asio::co_spawn(io, accept_loop(acceptor), asio::detached);
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < kWorkerThreads; ++i) workers.emplace_back([&io] { io.run(); });
    io.run();
}
