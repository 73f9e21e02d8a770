// The application handle: what every command and task is given. It reaches
// the desktop shell, the runtime and its blocking pool, the platform ports
// and the state of each subsystem. The handle is
// assembled by the top floor (src/app); a subsystem uses only the members of
// its own floor and the floors below.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/prefs.hpp"

namespace vl {

struct AppContext;
class Shell;
class Runtime;
class Clock;
struct Ports;
class CoreState;
class LinkState;
class ActionState;
class AudioState;
class ClipState;

struct App {
    const AppContext& context;
    Shell& shell;
    Runtime& runtime;
    Clock& clock;
    Ports& ports;
    CoreState& core;
    LinkState* link = nullptr;
    ActionState* actions = nullptr;
    AudioState* audio = nullptr;
    ClipState* clip = nullptr;

    // The command line as started (program path first) and the program file,
    // captured once at start.
    std::vector<std::string> args = {};
    std::filesystem::path program_path = {};

    // The configuration folder, resolved once when the handle is made: it
    // follows from the environment at start, which nothing changes later,
    // and a press would otherwise read the environment and build the path.
    const ConfigDir& config_dir() const { return config_folder; }

    const ConfigDir config_folder = shell_config_dir(shell);

private:
    static ConfigDir shell_config_dir(const Shell& shell);
};

}  // namespace vl
