// Input operations run on the main thread, one after the other in the order
// they reach its event loop, while the calling task waits for the result
// without holding a runtime worker.
#pragma once

#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "actions/action_result.hpp"
#include "actions/input_context.hpp"
#include "actions/shortcut.hpp"

namespace vl {

struct App;

// An input operation, given its text on the main thread.
using InputOperation = ActionResult (*)(InputState& input, std::string_view text);

// One input operation with the text it owns.
struct MainThreadAction {
    // A constructor, not an aggregate: g++ 12 relocates aggregate temporaries
    // passed by value to a coroutine bytewise, which breaks their strings.
    MainThreadAction(InputOperation operation, std::string value) : operation(operation), value(std::move(value)) {}

    InputOperation operation;
    std::string value;

    // Ctrl+V, pressed after a clipboard item from a pad was put on the clipboard.
    static MainThreadAction paste() { return {run_shortcut, "Ctrl+V"}; }
};

// Runs the operation on the calling thread.
ActionResult run_main_thread_action(InputState& input, const MainThreadAction& action);

inline constexpr std::string_view kMainThreadResultLost =
    "Main thread result recv failed: receiving on a closed channel";

// Queues the operation to the main thread and awaits its result; a closure
// that the event loop drops without running it gives kMainThreadResultLost.
boost::asio::awaitable<ActionResult> call_on_main_thread(App& app, MainThreadAction action);

}  // namespace vl
