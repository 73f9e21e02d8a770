#include "clip/clip_commands.hpp"

#include <array>

#include "clip/clip_state.hpp"
#include "clip/clipboard_access.hpp"
#include "core/app.hpp"
#include "util/unicode.hpp"

namespace vl {
namespace {

// The paths of the clipboard's file list, trimmed, the empty ones left out.
IpcOutcome cmd_read_clipboard_files(App& app, const IpcArgs&) {
    auto files = read_clipboard_file_list(*app.clip);
    if (!files) return IpcOutcome::err("Clipboard error: " + files.error().text());
    Json paths = Json::array();
    for (const auto& file : *files) {
        if (auto path = trim(file); !path.empty()) paths.push_back(std::string(path));
    }
    return IpcOutcome::ok(std::move(paths));
}

constexpr auto kCommands = std::to_array<IpcCommand>({
    {"read_clipboard_files", cmd_read_clipboard_files},
});

}  // namespace

IpcCommands clip_ipc_commands() { return kCommands; }

}  // namespace vl
