#include "audio/relay_listener.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

#include <sys/socket.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "audio/audio_state.hpp"
#include "audio/relay_hex.hpp"
#include "audio/relay_layout.hpp"
#include "platform/runtime.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;
using tcp = asio::ip::tcp;
using udp = asio::ip::udp;

TEST(RelayLayout, FindsARelayButtonAnywhere) {
    struct Case {
        const char* name;
        const char* layout;
        bool relay;
    };
    const Case cases[] = {
        {"top-level buttons", R"({"buttons":[{"id":"a","buttonKind":"relay"}]})", true},
        {"page of a board that is not active",
         R"({"activeBoardId":"b1","boards":[{"id":"b1","pages":[{"buttons":[]}]},
            {"id":"b2","pages":[{"buttons":[{"buttonKind":"action"}]},{"buttons":[{"buttonKind":"relay"}]}]}]})",
         true},
        {"any depth", R"({"x":[{"buttonKind":"relay"}]})", true},
        {"inside nested arrays", R"([[[[{"y":{"buttonKind":"relay"}}]]]])", true},
        {"the document itself", R"({"buttonKind":"relay"})", true},
        {"capital R", R"({"buttons":[{"buttonKind":"Relay"}]})", false},
        {"not a string", R"({"buttons":[{"buttonKind":["relay"]},{"buttonKind":1}]})", false},
        {"the value elsewhere", R"({"buttons":[{"kind":"relay","label":"buttonKind"}]})", false},
        {"no buttons", R"({"boards":[]})", false},
        {"a string", R"("relay")", false},
        {"null", "null", false},
    };
    for (const auto& c : cases) EXPECT_EQ(layout_has_relay_button(Json::parse(c.layout)), c.relay) << c.name;
}

TEST(RelayLayout, DeepDocumentsAreWalkedWithoutRecursion) {
    Json deep = Json::object({{"buttonKind", "relay"}});
    for (int i = 0; i < 100000; ++i) deep = Json::array({std::move(deep)});
    EXPECT_TRUE(layout_has_relay_button(deep));
}

const udp::endpoint kClient(asio::ip::make_address_v4("127.0.0.1"), 40000);

RelayBytes registration(std::uint32_t id) {
    RelayBytes bytes = hex_bytes("56 4C 55 32");
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(id >> shift));
    return bytes;
}

TEST(RelayRegistrationReply, OnlyAHandedOverRegistrationIsAnswered) {
    asio::io_context io;
    RelaySessions sessions;
    auto open = std::make_shared<RelayAddressQueue>(io.get_executor());
    auto closed = std::make_shared<RelayAddressQueue>(io.get_executor());
    closed->close();
    sessions.register_relay_session(0x12345678, open);
    sessions.register_relay_session(0x99, closed);

    struct Case {
        const char* name;
        RelayBytes datagram;
        std::optional<std::string> ack;
    };
    RelayBytes with_tail = registration(0x12345678);
    with_tail.resize(64, 0xAB);
    const Case cases[] = {
        {"registered id", registration(0x12345678), "56 4C 4B 32 78 56 34 12"},
        {"bytes after the id", with_tail, "56 4C 4B 32 78 56 34 12"},
        {"unknown id", registration(0x12345679), std::nullopt},
        {"id zero", registration(0), std::nullopt},
        {"session ending", registration(0x99), std::nullopt},
        {"seven bytes", hex_bytes("56 4C 55 32 78 56 34"), std::nullopt},
        {"another magic", hex_bytes("56 4C 4B 32 78 56 34 12"), std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto reply = relay_registration_reply(sessions, c.datagram, kClient);
        ASSERT_EQ(reply.has_value(), c.ack.has_value()) << c.name;
        if (reply) {
            EXPECT_EQ(to_hex(*reply), *c.ack) << c.name;
        }
    }
    // Only the two answered ones reached the session.
    for (int i = 0; i < 2; ++i) {
        auto address = asio::co_spawn(io, open->next(), asio::use_future);
        io.run_for(1s);
        io.restart();
        ASSERT_EQ(address.wait_for(0s), std::future_status::ready);
        EXPECT_EQ(address.get(), kClient);
    }
}

TEST(RelayRegistrationReply, AFullQueueDropsFurtherAddressesUnanswered) {
    asio::io_context io;
    RelaySessions sessions;
    auto queue = std::make_shared<RelayAddressQueue>(io.get_executor());
    sessions.register_relay_session(7, queue);
    std::size_t answered = 0;
    for (std::size_t i = 0; i < kRelayAddressQueueLimit + 10; ++i) {
        if (relay_registration_reply(sessions, registration(7), kClient)) ++answered;
    }
    EXPECT_EQ(answered, kRelayAddressQueueLimit);
    EXPECT_EQ(sessions.hand_over_address(7, kClient), RelaySessions::Handover::full);

    sessions.unregister_relay_session(7);
    EXPECT_FALSE(sessions.contains(7));
    EXPECT_EQ(sessions.hand_over_address(7, kClient), RelaySessions::Handover::no_session);
    sessions.unregister_relay_session(7);  // absent: nothing happens
}

TEST(RelaySessions, RegisteringAnIdAgainReplacesItsQueue) {
    asio::io_context io;
    RelaySessions sessions;
    auto first = std::make_shared<RelayAddressQueue>(io.get_executor());
    auto second = std::make_shared<RelayAddressQueue>(io.get_executor());
    sessions.register_relay_session(5, first);
    sessions.register_relay_session(5, second);
    first->close();
    EXPECT_EQ(sessions.hand_over_address(5, kClient), RelaySessions::Handover::delivered);
    EXPECT_EQ(second.use_count(), 2);
    EXPECT_EQ(first.use_count(), 1);
}

// The listener on loopback ports of its own, with real client sockets.
class RelayListenerRun : public ::testing::Test {
protected:
    void SetUp() override {
        auto tcp_socket = bind_tcp_listener(runtime.executor(), asio::ip::address_v4::loopback(), 0);
        auto udp_socket = bind_udp_socket(runtime.executor(), asio::ip::address_v4::loopback(), 0);
        ASSERT_TRUE(tcp_socket) << tcp_socket.error();
        ASSERT_TRUE(udp_socket) << udp_socket.error();
        tcp_port = tcp_socket->local_endpoint().port();
        udp_socket_share = std::make_shared<RelayUdpSocket>(std::move(*udp_socket));
        udp_at = udp::endpoint(asio::ip::address_v4::loopback(), *udp_socket_share->local_port());
        auto on_connection = [this](tcp::socket connection, tcp::endpoint peer) {
            std::lock_guard guard(lock);
            peers.push_back(peer);
            connection.close();
        };
        task = RelayListenerTask::spawn(runtime.executor(),
                                        run_relay_listener(std::move(*tcp_socket), udp_socket_share, sessions, on_connection));
        client.open(udp::v4());
        client.bind(udp::endpoint(asio::ip::address_v4::loopback(), 0));
        // A reply that never comes fails the test instead of hanging it.
        timeval timeout{10, 0};
        ::setsockopt(client.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }

    void TearDown() override {
        if (task) stop();
    }

    void stop() {
        task->abort();
        auto done = asio::co_spawn(runtime.io(), task->finished(), asio::use_future);
        ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
        task.reset();
    }

    void send(const RelayBytes& bytes) { client.send_to(asio::buffer(bytes), udp_at); }

    // The next datagram the client receives (the test waits for it: a reply
    // that should not come is proven absent by a later one that does).
    std::string receive() {
        std::array<std::uint8_t, 64> buffer{};
        udp::endpoint from;
        socklen_t length = static_cast<socklen_t>(from.capacity());
        ssize_t n = ::recvfrom(client.native_handle(), buffer.data(), buffer.size(), 0, from.data(), &length);
        if (n < 0) return "error: " + std::string(std::strerror(errno));
        from.resize(length);
        EXPECT_EQ(from, udp_at);
        return to_hex(RelayByteView(buffer.data(), static_cast<std::size_t>(n)));
    }

    Runtime runtime{2, 1};
    RelaySessions sessions;
    SharedRelayUdpSocket udp_socket_share;
    std::shared_ptr<RelayListenerTask> task;
    std::uint16_t tcp_port = 0;
    udp::endpoint udp_at;
    udp::socket client{runtime.io()};
    std::mutex lock;
    std::vector<tcp::endpoint> peers;
};

TEST_F(RelayListenerRun, AnswersOnlyRegistrationsOfLiveSessions) {
    auto queue = std::make_shared<RelayAddressQueue>(runtime.executor());
    sessions.register_relay_session(0x0A0B0C0D, queue);
    send(hex_bytes("56 4C 55 32 0D 0C 0B"));  // short
    send(hex_bytes("56 4C 55 31 0D 0C 0B 0A"));  // another magic
    send(registration(0x0A0B0C0E));              // unknown id
    send(registration(0x0A0B0C0D));
    // Datagrams from one socket are read in order, so the first reply is
    // the answer to the last one: the others went unanswered.
    EXPECT_EQ(receive(), "56 4C 4B 32 0D 0C 0B 0A");
    auto address = asio::co_spawn(runtime.io(), queue->next(), asio::use_future);
    ASSERT_EQ(address.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(address.get(), client.local_endpoint());
}

TEST_F(RelayListenerRun, AFloodFillsTheQueueAndNoMore) {
    auto flooded = std::make_shared<RelayAddressQueue>(runtime.executor());
    auto other = std::make_shared<RelayAddressQueue>(runtime.executor());
    sessions.register_relay_session(1, flooded);
    sessions.register_relay_session(2, other);
    for (std::size_t i = 0; i < kRelayAddressQueueLimit + 20; ++i) send(registration(1));
    send(registration(2));
    std::size_t acks_for_one = 0;
    for (;;) {
        std::string reply = receive();
        if (reply == "56 4C 4B 32 02 00 00 00") break;
        ASSERT_EQ(reply, "56 4C 4B 32 01 00 00 00");
        ++acks_for_one;
    }
    EXPECT_EQ(acks_for_one, kRelayAddressQueueLimit);
}

TEST_F(RelayListenerRun, HandsConnectionsOverAndStopsWhenAborted) {
    tcp::socket connection(runtime.io());
    connection.connect(tcp::endpoint(asio::ip::address_v4::loopback(), tcp_port));
    std::array<char, 1> byte{};
    boost::system::error_code ec;
    connection.read_some(asio::buffer(byte), ec);  // the handler closed it
    EXPECT_EQ(ec, asio::error::eof);
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(peers.size(), 1u);
        EXPECT_EQ(peers[0], connection.local_endpoint());
    }

    stop();
    tcp::socket late(runtime.io());
    late.connect(tcp::endpoint(asio::ip::address_v4::loopback(), tcp_port), ec);
    EXPECT_EQ(ec, asio::error::connection_refused);
    // The socket lives on for whoever still holds a share: it still sends.
    std::array<std::uint8_t, 2> hello{1, 2};
    EXPECT_FALSE(udp_socket_share->send_to(client.local_endpoint(), hello));
    EXPECT_EQ(receive(), "01 02");
}

}  // namespace
}  // namespace vl
