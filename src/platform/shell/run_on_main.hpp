// Runs a closure on the shell's main thread and awaits its result from a
// runtime task, without holding the runtime worker while it waits.
#pragma once

#include <memory>

#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"

namespace vl {

template <class F>
auto run_on_main(Shell& shell, F fn) {
    return await_on(
        [&shell](auto job) {
            // The shell takes copyable closures; the job owns a move-only handler.
            auto shared = std::make_shared<decltype(job)>(std::move(job));
            shell.post_to_main([shared] { (*shared)(); });
        },
        std::move(fn));
}

}  // namespace vl
