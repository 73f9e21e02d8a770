#include "audio/capture_chunks.hpp"

namespace vl {

StopSender::StopSender(std::shared_ptr<StopQueueCore> core) : core_(std::move(core)) {
    std::lock_guard guard(core_->lock);
    ++core_->senders;
}

StopSender::StopSender(const StopSender& other) : StopSender(other.core_) {}

StopSender::~StopSender() {
    if (!core_) return;
    {
        std::lock_guard guard(core_->lock);
        --core_->senders;
    }
    core_->changed.notify_all();
}

void StopSender::send() const {
    {
        std::lock_guard guard(core_->lock);
        core_->signalled = true;
    }
    core_->changed.notify_all();
}

bool StopReceiver::try_take() const {
    std::lock_guard guard(core_->lock);
    return stopped_locked();
}

bool StopReceiver::wait_for(std::chrono::milliseconds timeout) const {
    std::unique_lock guard(core_->lock);
    return core_->changed.wait_for(guard, timeout, [this] { return stopped_locked(); });
}

std::pair<StopSender, StopReceiver> make_stop_queue() {
    auto core = std::make_shared<StopQueueCore>();
    return {StopSender(core), StopReceiver(core)};
}

}  // namespace vl
