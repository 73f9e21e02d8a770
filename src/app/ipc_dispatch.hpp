// The dispatcher of the dashboard's IPC commands: a table of names, each
// with a synchronous body (run on the main thread) or an asynchronous one
// (a task on the runtime). Names are compared exactly.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/ipc_args.hpp"
#include "platform/shell/ipc.hpp"

namespace vl {

struct App;

using SyncCommand = IpcOutcome (*)(App&, const IpcArgs&);
using AsyncCommand = boost::asio::awaitable<IpcOutcome> (*)(App&, IpcArgs);

struct IpcCommand {
    std::string_view name;
    SyncCommand sync = nullptr;
    AsyncCommand async = nullptr;
};

std::span<const IpcCommand> ipc_commands();
const IpcCommand* find_ipc_command(std::string_view name);

// Answers every call exactly once through `done`; an unknown name is refused.
void invoke_dispatch(App& app, std::string name, Json args, IpcDone done);

}  // namespace vl
