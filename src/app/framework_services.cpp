#include "app/framework_services.hpp"

#include "app/ipc_outcome.hpp"

#include <chrono>
#include <memory>

#include <boost/asio/steady_timer.hpp>

#include "platform/autostart.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"

namespace vl {
namespace {

// Lets the answer to the dashboard leave before the process ends or restarts.
constexpr auto kGraceBeforeExit = std::chrono::milliseconds(100);

void after_grace(Runtime& runtime, std::function<void()> job) {
    auto timer = std::make_shared<asio::steady_timer>(runtime.io(), kGraceBeforeExit);
    timer->async_wait([timer, job = std::move(job)](const boost::system::error_code&) { job(); });
}

}  // namespace

IpcHandler autostart_service(AutostartPort& autostart, Runtime& runtime) {
    return [&autostart, &runtime](std::string operation, Json, IpcDone done) {
        asio::post(runtime.blocking_pool(), [&autostart, operation = std::move(operation), done = std::move(done)] {
            if (operation == "enable") return done(outcome_of(autostart.enable()));
            if (operation == "disable") return done(outcome_of(autostart.disable()));
            if (operation == "isEnabled") return done(outcome_of(autostart.is_enabled()));
            done(IpcOutcome::err("autostart." + operation + " is not available"));
        });
    };
}

IpcHandler updater_service() {
    return [](std::string operation, Json, IpcDone done) {
        done(IpcOutcome::err("updater." + operation + ": updates are not available in this build yet"));
    };
}

IpcHandler process_service(Shell& shell, Runtime& runtime) {
    return [&shell, &runtime](std::string operation, Json args, IpcDone done) {
        if (operation == "exit") {
            int code = 0;
            if (auto it = args.find("code"); args.is_object() && it != args.end()) {
                if (!it->is_number_integer()) return done(IpcOutcome::err("process.exit needs an integer \"code\""));
                code = it->get<int>();
            }
            done(IpcOutcome::ok(nullptr));
            after_grace(runtime, [&shell, code] { shell.post_to_main([&shell, code] { shell.exit(code); }); });
            return;
        }
        if (operation == "relaunch") {
            done(IpcOutcome::ok(nullptr));
            after_grace(runtime, [&shell] { shell.post_to_main([&shell] { shell.restart(); }); });
            return;
        }
        done(IpcOutcome::err("process." + operation + " is not available"));
    };
}

}  // namespace vl
