#include "platform/runtime.hpp"

namespace vl {

Runtime::Runtime(unsigned worker_threads, std::size_t blocking_cap)
    : io_(static_cast<int>(worker_threads)),
      work_(io_.get_executor()),
      blocking_(blocking_cap, std::chrono::duration_cast<std::chrono::milliseconds>(kBlockingIdleEnd)) {
    for (unsigned i = 0; i < worker_threads; ++i) workers_.emplace_back([this] { io_.run(); });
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
