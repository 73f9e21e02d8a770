// RELAY_SESSIONS: the registry that ties UDP registrations to the sessions
// sending audio over UDP. Each entry maps a session id (never 0) to the
// sending end of that session's queue of client addresses. The UDP loop
// hands over one address per registration; the session reads them and
// decides whether to use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>

namespace vl {

// Addresses waiting for one session; further ones are dropped, so that a
// flood of registrations cannot grow memory.
inline constexpr std::size_t kRelayAddressQueueLimit = 64;

// One session's queue of client addresses, shared by its sending end (in the
// registry) and its receiving end (the session). Safe from any thread.
class RelayAddressQueue {
public:
    explicit RelayAddressQueue(boost::asio::any_io_executor executor);
    ~RelayAddressQueue();
    RelayAddressQueue(const RelayAddressQueue&) = delete;
    RelayAddressQueue& operator=(const RelayAddressQueue&) = delete;

    // False when the queue is full or closed: the address is dropped. A
    // pushed address calls the waker.
    bool try_push(const boost::asio::ip::udp::endpoint& address);
    // The next address if one is queued; never waits.
    std::optional<boost::asio::ip::udp::endpoint> try_pop();
    void set_waker(std::function<void()> waker);
    bool is_open() const;
    // Ends the queue: later pushes fail, a waiting `next` ends.
    void close();
    // The next address; nullopt once the queue is closed.
    boost::asio::awaitable<std::optional<boost::asio::ip::udp::endpoint>> next();

private:
    struct Channel;
    std::unique_ptr<Channel> channel_;
    std::mutex waker_lock_;
    std::function<void()> waker_;
};

using RelayAddressSender = std::shared_ptr<RelayAddressQueue>;

class RelaySessions {
public:
    // Inserts the session, replacing an entry with the same id.
    void register_relay_session(std::uint32_t session_id, RelayAddressSender sender);
    // Removes the id if present, releasing its sender.
    void unregister_relay_session(std::uint32_t session_id);
    // Draws ids with `draw` until one is non-zero and not registered, and
    // registers the sender under it, all under one lock: the id is the
    // caller's alone until it unregisters it.
    std::uint32_t register_new_relay_session(const std::function<std::uint32_t()>& draw, RelayAddressSender sender);
    // A non-zero id that no registered session holds, for a session that
    // does not register.
    std::uint32_t draw_free_id(const std::function<std::uint32_t()>& draw) const;
    bool contains(std::uint32_t session_id) const;

    enum class Handover { delivered, no_session, closed, full };
    // Puts a registration's source address into the session's queue.
    Handover hand_over_address(std::uint32_t session_id, const boost::asio::ip::udp::endpoint& address);

private:
    std::uint32_t free_id_locked(const std::function<std::uint32_t()>& draw) const;

    mutable std::mutex lock_;
    std::unordered_map<std::uint32_t, RelayAddressSender> sessions_;
};

}  // namespace vl
