#include "audio/relay_error_write.hpp"

#include <chrono>
#include <future>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "audio/relay_hex.hpp"
#include "audio/relay_wire.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;
using tcp = asio::ip::tcp;

// A connected pair on loopback: the server's end and the client's end.
struct Connection {
    explicit Connection(asio::io_context& io) : server(io), client(io) {
        tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        client.connect(acceptor.local_endpoint());
        acceptor.accept(server);
    }
    tcp::socket server;
    tcp::socket client;
};

boost::system::error_code write_error(Runtime& runtime, tcp::socket& socket, std::string_view text) {
    auto done = asio::co_spawn(runtime.io(), write_relay_error(socket, text), asio::use_future);
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
    return done.get();
}

TEST(RelayErrorWrite, SendsMagicLengthAndText) {
    Runtime runtime(1, 1);
    Connection c(runtime.io());
    std::string long_text(65535 + 10, 'z');
    ASSERT_FALSE(write_error(runtime, c.server, "natv.audioCapture|no shared codec at 44100 Hz"));
    ASSERT_FALSE(write_error(runtime, c.server, long_text));
    c.server.close();

    std::string received;
    boost::system::error_code ec;
    asio::read(c.client, asio::dynamic_buffer(received), ec);
    EXPECT_EQ(ec, asio::error::eof);
    std::string first = "natv.audioCapture|no shared codec at 44100 Hz";
    ASSERT_EQ(received.size(), 6 + first.size() + 6 + 65535);
    EXPECT_EQ(to_hex(RelayByteView(reinterpret_cast<const std::uint8_t*>(received.data()), 6)), "56 4C 45 31 2D 00");
    EXPECT_EQ(received.substr(6, first.size()), first);
    std::string second = received.substr(6 + first.size());
    EXPECT_EQ(to_hex(RelayByteView(reinterpret_cast<const std::uint8_t*>(second.data()), 6)), "56 4C 45 31 FF FF");
    EXPECT_EQ(second.substr(6), std::string(65535, 'z'));
}

TEST(RelayErrorWrite, ReportsTheWriteError) {
    Runtime runtime(1, 1);
    Connection c(runtime.io());
    c.server.close();
    EXPECT_EQ(write_error(runtime, c.server, "natv.audioNoOutput|"), asio::error::bad_descriptor);
}

}  // namespace
}  // namespace vl
