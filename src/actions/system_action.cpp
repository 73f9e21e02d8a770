#include "actions/system_action.hpp"

#include <string>

namespace vl {
namespace {

struct SystemTool {
    std::string_view action;
    std::string_view program;
    std::string_view argument;
};

// logind does the work behind each: the lock screen of the session, suspend,
// power-off and reboot at once, without a confirmation on the PC.
constexpr SystemTool kSystemTools[] = {
    {"lock", "loginctl", "lock-session"},
    {"sleep", "systemctl", "suspend"},
    {"shutdown", "systemctl", "poweroff"},
    {"restart", "systemctl", "reboot"},
};

}  // namespace

std::optional<ProcessCommand> system_action_command(std::string_view action) {
    for (const auto& tool : kSystemTools) {
        if (tool.action == action) {
            return ProcessCommand{std::string(tool.program), {std::string(tool.argument)}, ProgramLookup::search_path};
        }
    }
    return std::nullopt;
}

ActionResult run_system_action(ProcessesPort& processes, std::string_view action) {
    auto command = system_action_command(action);
    if (!command) return std::unexpected("Unsupported system action: " + std::string(action));
    auto started = processes.spawn_detached(*command);
    if (!started) return std::unexpected("System action failed: " + started.error().text);
    return {};
}

}  // namespace vl
