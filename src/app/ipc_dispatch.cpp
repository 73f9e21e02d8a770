#include "app/ipc_dispatch.hpp"

#include <exception>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "actions/action_commands.hpp"
#include "app/general_commands.hpp"
#include "audio/audio_commands.hpp"
#include "clip/clip_commands.hpp"
#include "core/app.hpp"
#include "link/link_commands.hpp"
#include "platform/runtime.hpp"
#include "platform/shell/shell.hpp"

namespace vl {
namespace {

std::vector<IpcCommand> join_tables() {
    std::vector<IpcCommand> joined;
    for (IpcCommands table : {core_ipc_commands(), link_ipc_commands(), action_ipc_commands(), audio_ipc_commands(),
                              clip_ipc_commands(), general_ipc_commands()}) {
        joined.insert(joined.end(), table.begin(), table.end());
    }
    return joined;
}

IpcOutcome run_guarded(MainThreadCommand body, App& app, const IpcArgs& args) {
    try {
        return body(app, args);
    } catch (const std::exception& e) {
        return IpcOutcome::err(std::string("internal error: ") + e.what());
    }
}

asio::awaitable<void> run_async(RuntimeCommand body, App& app, IpcArgs args, IpcDone done) {
    IpcOutcome outcome;
    try {
        outcome = co_await body(app, std::move(args));
    } catch (const std::exception& e) {
        outcome = IpcOutcome::err(std::string("internal error: ") + e.what());
    }
    done(std::move(outcome));
}

}  // namespace

std::span<const IpcCommand> ipc_commands() {
    static const std::vector<IpcCommand> joined = join_tables();
    return joined;
}

const IpcCommand* find_ipc_command(std::string_view name) {
    for (const auto& command : ipc_commands()) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

void invoke_dispatch(App& app, std::string name, Json args, IpcDone done) {
    const IpcCommand* command = find_ipc_command(name);
    if (command == nullptr) {
        done(IpcOutcome::not_found("unknown command: " + name));
        return;
    }
    IpcArgs call(std::move(name), std::move(args));
    if (command->main_thread != nullptr) {
        app.shell.post_to_main([&app, body = command->main_thread, call = std::move(call), done = std::move(done)] {
            done(run_guarded(body, app, call));
        });
        return;
    }
    asio::co_spawn(app.runtime.io(), run_async(command->runtime, app, std::move(call), std::move(done)),
                   asio::detached);
}

}  // namespace vl
