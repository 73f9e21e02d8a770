// The action engine's rows of the IPC command table: a button run from the
// dashboard, links, shortcut targets and the input permission.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/ipc_command.hpp"

namespace vl {

IpcCommands action_ipc_commands();

// The ".app" folder around a program at <bundle>.app/Contents/MacOS/<name>, else nothing.
std::optional<std::string> app_bundle_path(const std::filesystem::path& executable);

}  // namespace vl
