// Which desktop shell a start gets, and the loading of the window shell's
// module. Host side: nothing here touches GTK.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/window/window_module.hpp"

namespace vl {

enum class ShellKind { headless, window };

// `requested` is VELMORA_SHELL ("headless" or "window"; unset or empty
// chooses by the display). Pure.
std::expected<ShellKind, std::string> choose_shell_kind(std::optional<std::string_view> requested, bool has_display);

// DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool display_present();

// The choice for this process, from its environment.
std::expected<ShellKind, std::string> shell_kind_from_env();

// Loads the module beside `params.program` and creates its shell. The
// module stays loaded for the life of the process.
std::expected<std::unique_ptr<Shell>, std::string> load_window_shell(const WindowShellParams& params);

}  // namespace vl
