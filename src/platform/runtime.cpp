#include "platform/runtime.hpp"

namespace vl {

Runtime::Runtime(unsigned worker_threads, std::size_t blocking_cap) : Runtime(Deferred{}, worker_threads, blocking_cap) {
    start_workers();
}

Runtime::Runtime(Deferred, unsigned worker_threads, std::size_t blocking_cap)
    : worker_count_(worker_threads),
      io_(static_cast<int>(worker_threads)),
      work_(io_.get_executor()),
      blocking_(blocking_cap, std::chrono::duration_cast<std::chrono::milliseconds>(kBlockingIdleEnd)) {}

void Runtime::start_workers() {
    if (!workers_.empty()) return;
    for (unsigned i = 0; i < worker_count_; ++i) workers_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() { stop(); }

void Runtime::stop() {
    work_.reset();
    io_.stop();
    blocking_.stop();
    for (auto& t : workers_) {
        if (t.joinable()) t.join();
    }
    workers_.clear();
}

}  // namespace vl
