#include "platform/shell/headless/main_loop.hpp"

namespace vl {

void MainLoop::post(std::function<void()> job) {
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

int MainLoop::run() {
    owner_ = std::this_thread::get_id();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [&] { return exit_code_.has_value() || !jobs_.empty(); });
            if (exit_code_) return *exit_code_;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

void MainLoop::quit(int code) {
    {
        std::lock_guard guard(lock_);
        if (!exit_code_) exit_code_ = code;
    }
    wake_.notify_one();
}

}  // namespace vl
