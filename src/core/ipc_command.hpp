// IPC commands find their body in tables that each subsystem declares for the
// commands it handles; the top floor only joins the tables. A row names the
// command (compared exactly) and its body, whose kind says where it runs: a
// main-thread body is posted to the desktop shell's main thread, a runtime
// body is spawned as a task on the runtime.
#pragma once

#include <span>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "core/ipc_args.hpp"
#include "platform/shell/ipc.hpp"

namespace vl {

struct App;

using MainThreadCommand = IpcOutcome (*)(App&, const IpcArgs&);
using RuntimeCommand = boost::asio::awaitable<IpcOutcome> (*)(App&, IpcArgs);

struct IpcCommand {
    constexpr IpcCommand(std::string_view command_name, MainThreadCommand body)
        : name(command_name), main_thread(body) {}
    constexpr IpcCommand(std::string_view command_name, RuntimeCommand body) : name(command_name), runtime(body) {}

    std::string_view name;
    // Exactly one of the two is set.
    MainThreadCommand main_thread = nullptr;
    RuntimeCommand runtime = nullptr;
};

using IpcCommands = std::span<const IpcCommand>;

// The core's own rows: the layout and server configuration files, installed
// applications and shortcut targets.
IpcCommands core_ipc_commands();

}  // namespace vl
