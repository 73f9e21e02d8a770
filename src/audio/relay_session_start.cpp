#include "audio/relay_session_start.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "audio/audio_state.hpp"
#include "audio/relay_session.hpp"
#include "core/app.hpp"
#include "platform/runtime.hpp"

namespace vl {

void start_relay_session(App& app, boost::asio::ip::tcp::socket connection, boost::asio::ip::tcp::endpoint peer) {
    AudioState& audio = *app.audio;
    RelaySessionEnv env{audio.capture, audio.RELAY_UDP_SOCKET, audio.RELAY_SESSIONS, app.runtime.blocking_pool(),
                        os_random_u32};
    auto executor = connection.get_executor();
    boost::asio::co_spawn(executor, run_relay_session(std::move(env), std::move(connection), peer),
                          boost::asio::detached);
}

}  // namespace vl
