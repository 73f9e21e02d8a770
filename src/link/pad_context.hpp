// What a pad message handler is given about the connection the message came
// from, and the two entry points that the top floor installs: the dispatcher
// of pad messages and the handler of blob transfers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "link/connection_sources.hpp"
#include "link/envelope.hpp"

namespace vl {

struct App;
struct BlobSocket;  // link/blob_socket.hpp

class PadContext {
public:
    PadContext(App& app, std::string conn, std::string peer_ip, std::uint16_t peer_port, OutboxSender outbox,
               std::shared_ptr<TextQueue> direct)
        : app(app),
          conn(std::move(conn)),
          peer_ip(std::move(peer_ip)),
          peer_port(peer_port),
          outbox(std::move(outbox)),
          direct_(std::move(direct)) {}

    App& app;
    const std::string conn;     // "ip:port", the registry key
    const std::string peer_ip;  // without the port
    const std::uint16_t peer_port;
    // Replies for this pad alone from tasks that outlive the message (clip handlers).
    const OutboxSender outbox;

    // This pad's standby state as it last reported it; while set, the pad
    // receives no broadcast but "sync_layout".
    bool standby() const { return standby_.load(); }
    void set_standby(bool on) { standby_.store(on); }

    // A message written to this pad alone, after what was queued before it.
    // The connection's writer sends it; a failed write ends the connection.
    void send_direct(std::string text) { direct_->push(std::move(text)); }

private:
    std::shared_ptr<TextQueue> direct_;
    std::atomic<bool> standby_{false};
};

// Handles one valid pad message; the connection reads its next frame only
// when the returned task has finished, so handlers that take time start a
// task of their own.
using PadDispatcher = std::function<boost::asio::awaitable<void>(PadContext& context, WSMessage message)>;

// Serves one blob transfer on the connection from its first byte.
using BlobHandler = std::function<boost::asio::awaitable<void>(App& app, BlobSocket socket)>;

}  // namespace vl
