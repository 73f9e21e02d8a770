#include "platform/runtime.hpp"

namespace vl {

Runtime::Runtime(unsigned worker_threads, unsigned blocking_threads)
    : io_(static_cast<int>(worker_threads)), work_(io_.get_executor()), blocking_(blocking_threads) {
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
    blocking_.join();
}

}  // namespace vl
