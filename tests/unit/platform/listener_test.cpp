#include <chrono>
#include <future>
#include <optional>
#include <string>

#include <fcntl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "platform/listener.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;
using tcp = asio::ip::tcp;
using udp = asio::ip::udp;

const auto kLoopback = asio::ip::address_v4::loopback();

bool close_on_exec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(BindListener, SocketsAreCloseOnExecAndABusyPortGivesTheSystemsText) {
    asio::io_context io;
    auto tcp_listener = bind_tcp_listener(io.get_executor(), kLoopback, 0);
    ASSERT_TRUE(tcp_listener) << tcp_listener.error();
    EXPECT_TRUE(close_on_exec(tcp_listener->native_handle()));
    std::uint16_t tcp_port = tcp_listener->local_endpoint().port();
    auto tcp_again = bind_tcp_listener(io.get_executor(), kLoopback, tcp_port);
    ASSERT_FALSE(tcp_again);
    EXPECT_EQ(tcp_again.error(), "Address already in use (os error 98)");

    auto udp_socket = bind_udp_socket(io.get_executor(), kLoopback, 0);
    ASSERT_TRUE(udp_socket) << udp_socket.error();
    EXPECT_TRUE(close_on_exec(udp_socket->native_handle()));
    auto udp_again = bind_udp_socket(io.get_executor(), kLoopback, udp_socket->local_endpoint().port());
    ASSERT_FALSE(udp_again);
    EXPECT_EQ(udp_again.error(), "Address already in use (os error 98)");
}

TEST(AcceptConnections, HandsOverEachPeerAndEndsQuietlyWhenClosed) {
    Runtime runtime(2, 1);
    auto listener = bind_tcp_listener(asio::make_strand(runtime.io()), kLoopback, 0);
    ASSERT_TRUE(listener) << listener.error();
    tcp::endpoint address = listener->local_endpoint();

    std::promise<std::pair<bool, tcp::endpoint>> accepted;
    auto got = accepted.get_future();
    auto ended = asio::co_spawn(listener->get_executor(),
                                accept_connections(*listener, {"test", "accepting a connection failed"},
                                                   [&accepted](tcp::socket socket, tcp::endpoint peer) {
                                                       accepted.set_value({close_on_exec(socket.native_handle()), peer});
                                                   }),
                                asio::use_future);

    asio::io_context client_io;
    tcp::socket client(client_io);
    client.connect(address);
    ASSERT_EQ(got.wait_for(5s), std::future_status::ready);
    auto [cloexec, peer] = got.get();
    EXPECT_TRUE(cloexec);
    EXPECT_EQ(peer, client.local_endpoint());

    asio::post(listener->get_executor(), [&] { listener->close(); });
    ASSERT_EQ(ended.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(ended.get(), std::nullopt);
}

}  // namespace
}  // namespace vl
