// RELAY_LISTENER: the slot holding the handle of the running listener task.
// The relay counts as running exactly while the slot holds a handle, even
// when the task behind it has ended by itself. Also the gate that lets one
// relay sync at a time change the slots.
#pragma once

#include <memory>
#include <mutex>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/strand.hpp>

namespace vl {

// A task on the runtime that can be aborted and awaited.
class RelayListenerTask : public std::enable_shared_from_this<RelayListenerTask> {
public:
    static std::shared_ptr<RelayListenerTask> spawn(boost::asio::any_io_executor executor,
                                                    boost::asio::awaitable<void> body);
    ~RelayListenerTask();

    // Asks the task to stop: its pending waits end at once. Safe from any thread.
    void abort();
    // Resumes once the task has ended, however it ended. One waiter only.
    boost::asio::awaitable<void> finished();

private:
    struct Done;
    explicit RelayListenerTask(boost::asio::any_io_executor executor);

    boost::asio::strand<boost::asio::any_io_executor> strand_;
    boost::asio::cancellation_signal signal_;  // touched only on strand_
    std::unique_ptr<Done> done_;
};

class RelayListenerSlot {
public:
    bool running() const;
    // Takes the handle out, leaving the slot empty.
    std::shared_ptr<RelayListenerTask> take();
    void put(std::shared_ptr<RelayListenerTask> task);

private:
    mutable std::mutex lock_;
    std::shared_ptr<RelayListenerTask> task_;
};

// One holder at a time; the others wait their turn in order.
class RelaySyncGate {
public:
    explicit RelaySyncGate(boost::asio::any_io_executor executor);
    ~RelaySyncGate();

    class Turn {
    public:
        explicit Turn(RelaySyncGate& gate) : gate_(&gate) {}
        Turn(Turn&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Turn(const Turn&) = delete;
        ~Turn();

    private:
        RelaySyncGate* gate_;
    };

    boost::asio::awaitable<Turn> enter();

private:
    struct Channel;
    std::unique_ptr<Channel> channel_;
};

}  // namespace vl
