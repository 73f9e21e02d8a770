#include "actions/main_thread_call.hpp"

#include <atomic>
#include <memory>
#include <optional>

#include "actions/action_state.hpp"
#include "core/app.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"

namespace vl {
namespace {

// One call's state, in the calling task's frame, which stays suspended until
// the result is back: the closures below need only its address.
struct MainThreadCall {
    InputState& input;
    MainThreadAction action;
    std::atomic<bool> lost{false};
};

// The job handed to the main thread. Destroyed without having run (the loop
// is gone), it still completes the waiting task, with `lost` set, so that
// the task ends with a failure instead of waiting for ever.
template <class Job>
class OneShot {
public:
    OneShot(Job job, MainThreadCall* call) : job_(std::move(job)), call_(call) {}
    OneShot(const OneShot&) = delete;
    OneShot& operator=(const OneShot&) = delete;
    ~OneShot() {
        if (!job_) return;
        call_->lost.store(true);
        run();
    }

    void run() {
        if (!job_) return;
        auto job = std::move(*job_);
        job_.reset();
        job();
    }

private:
    std::optional<Job> job_;
    MainThreadCall* call_;
};

}  // namespace

ActionResult run_main_thread_action(InputState& input, const MainThreadAction& action) {
    return action.operation(input, action.value);
}

asio::awaitable<ActionResult> call_on_main_thread(App& app, MainThreadAction action) {
    MainThreadCall call{app.actions->input, std::move(action)};
    MainThreadCall* state = &call;
    Shell* shell = &app.shell;
    co_return co_await await_on(
        [shell, state](auto job) {
            auto once = std::make_shared<OneShot<decltype(job)>>(std::move(job), state);
            shell->post_to_main([once] { once->run(); });
        },
        [state]() -> ActionResult {
            if (state->lost.load()) return std::unexpected(std::string(kMainThreadResultLost));
            return run_main_thread_action(state->input, state->action);
        });
}

}  // namespace vl
