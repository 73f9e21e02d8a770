#include "audio/relay_listener_slot.hpp"

#include <exception>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vl {

namespace asio = boost::asio;
using Signal = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

struct RelayListenerTask::Done {
    explicit Done(asio::any_io_executor executor) : channel(std::move(executor), 1) {}
    Signal channel;
};

RelayListenerTask::RelayListenerTask(asio::any_io_executor executor)
    : strand_(asio::make_strand(executor)), done_(std::make_unique<Done>(executor)) {}

RelayListenerTask::~RelayListenerTask() = default;

std::shared_ptr<RelayListenerTask> RelayListenerTask::spawn(asio::any_io_executor executor, asio::awaitable<void> body) {
    std::shared_ptr<RelayListenerTask> task(new RelayListenerTask(std::move(executor)));
    // The task ends by returning, by an error, or by being aborted; which
    // of them does not matter to anyone.
    asio::co_spawn(task->strand_, std::move(body),
                   asio::bind_cancellation_slot(task->signal_.slot(), [task](std::exception_ptr) {
                       task->done_->channel.try_send(boost::system::error_code{});
                   }));
    return task;
}

void RelayListenerTask::abort() {
    asio::post(strand_, [self = shared_from_this()] { self->signal_.emit(asio::cancellation_type::terminal); });
}

asio::awaitable<void> RelayListenerTask::finished() {
    co_await done_->channel.async_receive(asio::use_awaitable);
}

bool RelayListenerSlot::running() const {
    std::lock_guard guard(lock_);
    return task_ != nullptr;
}

std::shared_ptr<RelayListenerTask> RelayListenerSlot::take() {
    std::lock_guard guard(lock_);
    return std::exchange(task_, nullptr);
}

void RelayListenerSlot::put(std::shared_ptr<RelayListenerTask> task) {
    std::lock_guard guard(lock_);
    task_ = std::move(task);
}

struct RelaySyncGate::Channel {
    explicit Channel(asio::any_io_executor executor) : channel(std::move(executor), 1) {}
    Signal channel;
};

RelaySyncGate::RelaySyncGate(asio::any_io_executor executor) : channel_(std::make_unique<Channel>(std::move(executor))) {}

RelaySyncGate::~RelaySyncGate() = default;

RelaySyncGate::Turn::~Turn() {
    if (gate_) gate_->channel_->channel.try_receive([](boost::system::error_code) {});
}

asio::awaitable<RelaySyncGate::Turn> RelaySyncGate::enter() {
    // The one buffered message is the token of whoever holds the gate.
    co_await channel_->channel.async_send(boost::system::error_code{}, asio::use_awaitable);
    co_return Turn(*this);
}

}  // namespace vl

