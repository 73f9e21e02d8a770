#include <atomic>
#include <chrono>
#include <thread>
#include <future>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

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

// Out of descriptors, the loop takes the waiting connection with its spare
// and closes it at once (the client sees the end), instead of leaving it
// waiting unanswered; once descriptors are back, connections are taken again.
TEST(AcceptConnections, OutOfDescriptorsTheWaitingConnectionIsClosedAtOnce) {
    Runtime runtime(2, 1);
    auto listener = bind_tcp_listener(asio::make_strand(runtime.io()), kLoopback, 0);
    ASSERT_TRUE(listener) << listener.error();
    tcp::endpoint address = listener->local_endpoint();
    std::atomic<int> handed_over{0};
    auto ended = asio::co_spawn(listener->get_executor(),
                                accept_connections(*listener, {"test", "accepting a connection failed"},
                                                   [&handed_over](tcp::socket, tcp::endpoint) { ++handed_over; }),
                                asio::use_future);
    asio::io_context client_io;
    auto connect = [&](tcp::socket& client) {
        client.connect(address);
        char byte;
        boost::system::error_code ec;
        client.read_some(asio::buffer(&byte, 1), ec);  // returns once the companion closes it
        return ec;
    };
    tcp::socket first(client_io);
    first.connect(address);
    for (int i = 0; i < 500 && handed_over.load() == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(handed_over.load(), 1);

    tcp::socket shed(client_io);
    shed.open(tcp::v4());  // made while descriptors are left
    timeval patience{5, 0};  // a loop that leaves it waiting fails the test, not hangs it
    ::setsockopt(shed.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
    auto error = connect(shed);
    for (int fd : filler) ::close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_TRUE(error == asio::error::eof || error == asio::error::connection_reset) << error.message();
    EXPECT_EQ(handed_over.load(), 1);

    tcp::socket later(client_io);
    later.connect(address);
    for (int i = 0; i < 500 && handed_over.load() == 1; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(handed_over.load(), 2);

    asio::post(listener->get_executor(), [&] { listener->close(); });
    ASSERT_EQ(ended.wait_for(5s), std::future_status::ready);
}

}  // namespace
}  // namespace vl
