#include "audio/relay_session.hpp"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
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
// lets go of the capture: not before the limit has passed since the write
// began (the once-a-second check looks at when it began), nor long after.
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
    RelaySessionEnv env{capture, udp_slot, sessions, runtime.blocking_pool(), [] { return 7u; }, 1500ms};
    asio::co_spawn(server.get_executor(), run_relay_session(std::move(env), std::move(server), peer), asio::detached);

    auto deadline = std::chrono::steady_clock::now() + 6s;
    while (audio_subscriber_count(capture) == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(audio_subscriber_count(capture), 1u);  // legacy mode after 400 ms, streaming; the first chunk's write stalls
    auto streaming = std::chrono::steady_clock::now();
    while (audio_subscriber_count(capture) != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(audio_subscriber_count(capture), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - streaming, 1450ms) << "ended before its write's limit";
    EXPECT_TRUE(capture.wait_for_threads(2s));
}

// A 10 ms chunk of stereo noise that never repeats (a tone would: frames
// of two cuts could then be the same sound).
std::shared_ptr<const std::string> noise_chunk(std::size_t index) {
    std::string bytes(480 * 4, '\0');
    for (std::size_t f = 0; f < 480; ++f) {
        std::uint32_t x = static_cast<std::uint32_t>(index * 480 + f) * 2654435761u;
        x ^= x >> 15;
        auto s = static_cast<std::int16_t>(static_cast<std::int32_t>(x % 6001) - 3000);
        std::memcpy(bytes.data() + 4 * f, &s, 2);
        std::memcpy(bytes.data() + 4 * f + 2, &s, 2);
    }
    return std::make_shared<const std::string>(std::move(bytes));
}

struct AudioReceipt {
    std::uint32_t seq = 0;
    std::uint32_t ts = 0;
    std::vector<std::uint8_t> packet;
};

// A version-2 Opus client at level 1 over TCP, keeping the audio frames.
asio::awaitable<void> read_opus_stream(tcp::socket socket, std::shared_ptr<std::vector<AudioReceipt>> got) {
    boost::system::error_code ec;
    std::array<std::uint8_t, 8> hello{'V', 'L', 'H', '2', 2, 0, 1, 1};
    co_await asio::async_write(socket, asio::buffer(hello), asio::redirect_error(asio::use_awaitable, ec));
    std::array<std::uint8_t, 20> header{};
    co_await asio::async_read(socket, asio::buffer(header), asio::redirect_error(asio::use_awaitable, ec));
    std::vector<std::uint8_t> payload(65536);
    while (!ec) {
        std::array<std::uint8_t, 3> head{};
        co_await asio::async_read(socket, asio::buffer(head), asio::redirect_error(asio::use_awaitable, ec));
        std::size_t length = head[1] | head[2] << 8;
        if (!ec) co_await asio::async_read(socket, asio::buffer(payload.data(), length), asio::redirect_error(asio::use_awaitable, ec));
        if (ec || head[0] != 1 || length < 8) continue;
        AudioReceipt r;
        std::memcpy(&r.seq, payload.data(), 4);
        std::memcpy(&r.ts, payload.data() + 4, 4);
        r.packet.assign(payload.begin() + 8, payload.begin() + static_cast<std::ptrdiff_t>(length));
        got->push_back(std::move(r));
    }
}

// Version-2 Opus sessions on one capture, each with its local client.
class RelaySessionStreams {
public:
    explicit RelaySessionStreams(CaptureState& capture)
        : capture_(capture), acceptor_(runtime_.executor(), tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {}
    ~RelaySessionStreams() { stop(); }

    // A new session; its client's audio frames, to read after stop().
    std::shared_ptr<std::vector<AudioReceipt>> open() {
        auto got = std::make_shared<std::vector<AudioReceipt>>();
        tcp::socket client(asio::make_strand(runtime_.executor()));
        client.connect(acceptor_.local_endpoint());
        tcp::socket server(asio::make_strand(runtime_.executor()));
        acceptor_.accept(server);
        auto peer = server.remote_endpoint();
        RelaySessionEnv env{capture_, udp_slot_, sessions_, runtime_.blocking_pool(), os_random_u32};
        asio::co_spawn(server.get_executor(), run_relay_session(std::move(env), std::move(server), peer), asio::detached);
        auto executor = client.get_executor();
        asio::co_spawn(executor, read_opus_stream(std::move(client), got), asio::detached);
        return got;
    }
    void stop() { runtime_.stop(); }

private:
    CaptureState& capture_;
    RelayUdpSocketSlot udp_slot_;
    RelaySessions sessions_;
    Runtime runtime_{2, 1};
    tcp::acceptor acceptor_;
};

// Sessions at the same settings share one encode once their frames line up:
// A joins at chunk 0 and C at chunk 2, so C's frame k is A's frame k + 1
// and, from their first tick on, the same packet; B joins at chunk 1 and
// cuts its frames elsewhere, so none of its packets is one of theirs. Every
// stream keeps its own numbering without a gap.
TEST(RelaySession, SessionsWhoseFramesLineUpShareOneEncode) {
    EndpointVolumeCells cells;
    CoreFlags flags;
    CaptureState capture(nullptr, nullptr, cells, flags);
    std::atomic<std::size_t> released{0}, sent{0};
    capture.capture_thread_body = [&](CaptureState& s, CaptureThreadArgs args) {
        args.ready.set_value(CaptureFormat{48000, 2});
        while (!args.stop.wait_for(1ms)) {
            for (; sent < released; ++sent) args.chunks.send(noise_chunk(sent));
        }
        clear_capture_hub(s, args.generation);
    };
    RelaySessionStreams streams(capture);
    auto wait_for = [](auto done) {
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        return done();
    };
    auto a = streams.open();
    ASSERT_TRUE(wait_for([&] { return audio_subscriber_count(capture) == 1; }));
    released = 1;
    ASSERT_TRUE(wait_for([&] { return sent == 1; }));
    auto b_stream = streams.open();
    ASSERT_TRUE(wait_for([&] { return audio_subscriber_count(capture) == 2; }));
    released = 2;
    ASSERT_TRUE(wait_for([&] { return sent == 2; }));
    auto c = streams.open();
    ASSERT_TRUE(wait_for([&] { return audio_subscriber_count(capture) == 3; }));
    for (int i = 0; i < 250; ++i) {  // 2.5 s: every session ticks twice
        released += 1;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(wait_for([&] { return sent == released; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(capture.opus_encodes.size(), 2u) << "A and C share, B encodes alone";
    streams.stop();

    for (const auto* stream : {a.get(), b_stream.get(), c.get()}) {
        ASSERT_GT(stream->size(), 100u);
        for (std::size_t k = 0; k < stream->size(); ++k) {
            ASSERT_EQ((*stream)[k].seq, k);
            ASSERT_EQ((*stream)[k].ts, 960 * k);
        }
    }
    std::size_t shared = 0;
    for (std::size_t k = c->size() - 60; k < c->size() && k + 1 < a->size(); ++k) {
        shared += (*c)[k].packet == (*a)[k + 1].packet;
    }
    EXPECT_GE(shared, 50u) << "C's late packets are A's";
    for (const AudioReceipt& r : *b_stream) {
        for (const auto* other : {a.get(), c.get()}) {
            for (const AudioReceipt& o : *other) ASSERT_NE(r.packet, o.packet) << "B got a packet of another cut";
        }
    }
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
