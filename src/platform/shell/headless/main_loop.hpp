// The headless shell's main-thread loop: closures posted from any thread run
// one at a time, in order, on the thread that called run().
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vl {

class MainLoop {
public:
    void post(std::function<void()> job);
    // Runs posted closures until quit(); returns the code given to quit().
    int run();
    void quit(int code);
    bool on_main_thread() const { return std::this_thread::get_id() == owner_; }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::optional<int> exit_code_;
    std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace vl
