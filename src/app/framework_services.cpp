#include "app/framework_services.hpp"

#include "core/ipc_outcome.hpp"

#include <chrono>
#include <memory>

#include <boost/asio/steady_timer.hpp>

#include "actions/link_action.hpp"
#include "platform/autostart.hpp"
#include "platform/processes.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"
#include "platform/updater/updater.hpp"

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

namespace {

constexpr std::string_view kUpdateProgressEvent = "vl://updater-progress";

std::expected<std::uint32_t, std::string> update_handle(const Json& args) {
    auto it = args.is_object() ? args.find("rid") : args.end();
    if (it == args.end() || !it->is_number_unsigned()) return std::unexpected("the updater needs the update's \"rid\"");
    return it->get<std::uint32_t>();
}

IpcOutcome run_updater_operation(Updater& updater, Shell& shell, ProcessesPort& processes,
                                 const std::string& operation, const Json& args) {
    if (operation == "check") {
        auto offer = updater.check();
        if (!offer) return IpcOutcome::err(offer.error());
        return IpcOutcome::ok(*offer ? offered_update_json(**offer) : Json(nullptr));
    }
    if (operation == "latestVersion") {
        auto version = updater.latest_version();
        if (!version) return IpcOutcome::err(version.error());
        return IpcOutcome::ok(Json{{"version", *version}});
    }
    if (operation == "openDownloadPage") return outcome_of(open_link(processes, updater.download_page()));
    auto rid = update_handle(args);
    if (!rid) return IpcOutcome::err(rid.error());
    auto progress = [&shell](Json event) { shell.emit(std::string(kUpdateProgressEvent), std::move(event)); };
    bool fetch = operation == "download" || operation == "downloadAndInstall";
    bool put = operation == "install" || operation == "downloadAndInstall";
    if (!fetch && !put) return IpcOutcome::err("updater." + operation + " is not available");
    if (fetch) {
        if (auto ok = updater.download(*rid, progress); !ok) return IpcOutcome::err(ok.error());
    }
    if (put) {
        if (auto ok = updater.install(*rid); !ok) return IpcOutcome::err(ok.error());
    }
    return IpcOutcome::ok(nullptr);
}

}  // namespace

IpcHandler updater_service(Updater& updater, Shell& shell, Runtime& runtime, ProcessesPort& processes) {
    return [&updater, &shell, &runtime, &processes](std::string operation, Json args, IpcDone done) {
        asio::post(runtime.blocking_pool(), [&updater, &shell, &processes, operation = std::move(operation),
                                             args = std::move(args), done = std::move(done)] {
            done(run_updater_operation(updater, shell, processes, operation, args));
        });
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
