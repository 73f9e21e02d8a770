#include "audio/relay_sessions.hpp"

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vl {

namespace asio = boost::asio;
using udp = asio::ip::udp;

struct RelayAddressQueue::Channel {
    explicit Channel(asio::any_io_executor executor) : channel(std::move(executor), kRelayAddressQueueLimit) {}
    asio::experimental::concurrent_channel<void(boost::system::error_code, udp::endpoint)> channel;
};

RelayAddressQueue::RelayAddressQueue(asio::any_io_executor executor)
    : channel_(std::make_unique<Channel>(std::move(executor))) {}

RelayAddressQueue::~RelayAddressQueue() = default;

bool RelayAddressQueue::try_push(const udp::endpoint& address) {
    if (!channel_->channel.try_send(boost::system::error_code{}, address)) return false;
    std::function<void()> waker;
    {
        std::lock_guard guard(waker_lock_);
        waker = waker_;
    }
    if (waker) waker();
    return true;
}

std::optional<udp::endpoint> RelayAddressQueue::try_pop() {
    std::optional<udp::endpoint> popped;
    channel_->channel.try_receive([&popped](boost::system::error_code ec, udp::endpoint address) {
        if (!ec) popped = address;
    });
    return popped;
}

void RelayAddressQueue::set_waker(std::function<void()> waker) {
    std::lock_guard guard(waker_lock_);
    waker_ = std::move(waker);
}

bool RelayAddressQueue::is_open() const { return channel_->channel.is_open(); }

void RelayAddressQueue::close() { channel_->channel.close(); }

asio::awaitable<std::optional<udp::endpoint>> RelayAddressQueue::next() {
    boost::system::error_code ec;
    udp::endpoint address = co_await channel_->channel.async_receive(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return std::nullopt;
    co_return address;
}

void RelaySessions::register_relay_session(std::uint32_t session_id, RelayAddressSender sender) {
    std::lock_guard guard(lock_);
    sessions_[session_id] = std::move(sender);
}

void RelaySessions::unregister_relay_session(std::uint32_t session_id) {
    RelayAddressSender released;
    {
        std::lock_guard guard(lock_);
        auto it = sessions_.find(session_id);
        if (it == sessions_.end()) return;
        released = std::move(it->second);
        sessions_.erase(it);
    }
}

std::uint32_t RelaySessions::register_new_relay_session(const std::function<std::uint32_t()>& draw,
                                                        RelayAddressSender sender) {
    std::lock_guard guard(lock_);
    std::uint32_t id = free_id_locked(draw);
    sessions_.emplace(id, std::move(sender));
    return id;
}

std::uint32_t RelaySessions::draw_free_id(const std::function<std::uint32_t()>& draw) const {
    std::lock_guard guard(lock_);
    return free_id_locked(draw);
}

std::uint32_t RelaySessions::free_id_locked(const std::function<std::uint32_t()>& draw) const {
    std::uint32_t id = draw();
    while (id == 0 || sessions_.contains(id)) id = draw();
    return id;
}

bool RelaySessions::contains(std::uint32_t session_id) const {
    std::lock_guard guard(lock_);
    return sessions_.contains(session_id);
}

RelaySessions::Handover RelaySessions::hand_over_address(std::uint32_t session_id, const udp::endpoint& address) {
    std::lock_guard guard(lock_);
    auto it = sessions_.find(session_id);
    if (it == sessions_.end()) return Handover::no_session;
    if (!it->second->is_open()) return Handover::closed;
    return it->second->try_push(address) ? Handover::delivered : Handover::full;
}

}  // namespace vl
