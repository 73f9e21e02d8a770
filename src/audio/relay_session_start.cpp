#include "audio/relay_session_start.hpp"

#include <memory>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "audio/audio_state.hpp"
#include "audio/relay_session.hpp"
#include "core/app.hpp"
#include "link/link_state.hpp"
#include "platform/runtime.hpp"
#include "platform/socket_state.hpp"

namespace vl {
namespace {

// What an admitted session holds until it ends: its seat among the bounded
// sessions and its share of the descriptors.
struct RelayAdmission {
    PendingTicket seat;
    DescriptorShare descriptor;
};

// A seat and a descriptor share for the connection, or nothing (the bound
// is held by streaming sessions, or descriptors run short): refused.
std::shared_ptr<RelayAdmission> admit(App& app, boost::asio::ip::tcp::socket& connection, const std::string& address) {
    AudioState& audio = *app.audio;
    auto descriptor = app.link->descriptors.try_take();
    if (!descriptor) return nullptr;
    int fd = connection.native_handle();
    PendingTicket seat = audio.relay_seats.admit(address, [fd, &audio, address] {
        shut_down_both_ways(fd);
        audio.relay_evicted.note(address);
    });
    if (seat.evicted()) return nullptr;
    return std::make_shared<RelayAdmission>(RelayAdmission{std::move(seat), std::move(*descriptor)});
}

}  // namespace

void start_relay_session(App& app, boost::asio::ip::tcp::socket connection, boost::asio::ip::tcp::endpoint peer) {
    AudioState& audio = *app.audio;
    std::string address = peer.address().to_string();
    auto admission = admit(app, connection, address);
    if (!admission) {
        audio.relay_refused.note(address);
        boost::system::error_code ignored;
        connection.close(ignored);
        return;
    }
    RelaySessionEnv env{audio.capture, audio.RELAY_UDP_SOCKET, audio.RELAY_SESSIONS, app.runtime.blocking_pool(),
                        os_random_u32};
    env.started = [admission] { admission->seat.settle(); };
    // The seat goes before the connection closes: an eviction acts on its descriptor.
    env.ending = [admission] { admission->seat.release(); };
    env.evicted = [admission] { return admission->seat.evicted(); };
    auto executor = connection.get_executor();
    boost::asio::co_spawn(executor, run_relay_session(std::move(env), std::move(connection), peer),
                          boost::asio::detached);
}

}  // namespace vl
