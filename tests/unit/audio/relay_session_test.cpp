#include "audio/relay_session.hpp"

#include <sys/socket.h>

#include <chrono>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "audio/capture_hub.hpp"
#include "audio/relay_sessions.hpp"
#include "audio/relay_udp_socket.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;
using tcp = asio::ip::tcp;

asio::ip::udp::endpoint udp_endpoint() { return {asio::ip::make_address("127.0.0.1"), 4000}; }

// A client that stops reading: once the buffers between it and the session
// are full, a write that does not finish in time ends the session, which
// lets go of the capture.
TEST(RelaySession, AClientThatStopsReadingEndsTheSession) {
    EndpointVolumeCells cells;
    CoreFlags flags;
    CaptureState capture(nullptr, nullptr, cells, flags);
    capture.capture_thread_body = [](CaptureState& s, CaptureThreadArgs args) {
        args.ready.set_value(CaptureFormat{48000, 2});
        auto chunk = std::make_shared<const std::string>(std::string(64 * 1024, '\x11'));
        while (!args.stop.wait_for(1ms)) args.chunks.send(chunk);
        clear_capture_hub(s, args.generation);
    };
    RelayUdpSocketSlot udp_slot;
    RelaySessions sessions;
    Runtime runtime(2, 1);
    tcp::acceptor acceptor(runtime.executor(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    tcp::socket client(runtime.executor());
    int small = 4096;
    client.open(tcp::v4());
    ::setsockopt(client.native_handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    client.connect(acceptor.local_endpoint());
    tcp::socket server(asio::make_strand(runtime.executor()));
    acceptor.accept(server);
    ::setsockopt(server.native_handle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    auto peer = server.remote_endpoint();
    RelaySessionEnv env{capture, udp_slot, sessions, runtime.blocking_pool(), [] { return 7u; }, 300ms};
    asio::co_spawn(server.get_executor(), run_relay_session(std::move(env), std::move(server), peer), asio::detached);

    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (audio_subscriber_count(capture) == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(audio_subscriber_count(capture), 1u);  // legacy mode after 400 ms, streaming
    while (audio_subscriber_count(capture) != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(audio_subscriber_count(capture), 0u);
    EXPECT_TRUE(capture.wait_for_threads(2s));
}

// An id is drawn and taken under one lock, never 0 and never one that a
// registered session holds, so a session unregisters only its own entry.
TEST(RelaySessions, NewIdsSkipZeroAndTakenOnes) {
    asio::io_context io;
    RelaySessions sessions;
    std::vector<std::uint32_t> draws{0, 5, 5, 0, 9, 5, 11};
    std::size_t at = 0;
    auto draw = [&] { return draws[at++]; };
    auto first = std::make_shared<RelayAddressQueue>(io.get_executor());
    auto second = std::make_shared<RelayAddressQueue>(io.get_executor());
    EXPECT_EQ(sessions.register_new_relay_session(draw, first), 5u);
    EXPECT_EQ(sessions.register_new_relay_session(draw, second), 9u);
    EXPECT_EQ(sessions.draw_free_id(draw), 11u);  // 5 is taken
    EXPECT_FALSE(sessions.contains(11));
    sessions.unregister_relay_session(5);
    EXPECT_TRUE(sessions.contains(9));
    EXPECT_EQ(sessions.hand_over_address(9, udp_endpoint()), RelaySessions::Handover::delivered);
    EXPECT_EQ(second->try_pop(), udp_endpoint());
    EXPECT_EQ(second->try_pop(), std::nullopt);
}

}  // namespace
}  // namespace vl
