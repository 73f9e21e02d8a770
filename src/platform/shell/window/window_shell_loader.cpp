#include "platform/shell/window/window_shell_loader.hpp"

#include <cstdlib>

#include <dlfcn.h>

#include "platform/shell/shell.hpp"

namespace vl {
namespace {

bool set_and_not_empty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

std::expected<ShellKind, std::string> choose_shell_kind(std::optional<std::string_view> requested, bool has_display) {
    if (!requested || requested->empty()) return has_display ? ShellKind::window : ShellKind::headless;
    if (*requested == "headless") return ShellKind::headless;
    if (*requested == "window") return ShellKind::window;
    return std::unexpected("VELMORA_SHELL must be \"headless\" or \"window\", not \"" + std::string(*requested) + "\"");
}

bool display_present() { return set_and_not_empty("DISPLAY") || set_and_not_empty("WAYLAND_DISPLAY"); }

std::expected<ShellKind, std::string> shell_kind_from_env() {
    const char* requested = std::getenv("VELMORA_SHELL");
    return choose_shell_kind(requested ? std::optional<std::string_view>(requested) : std::nullopt, display_present());
}

std::expected<std::unique_ptr<Shell>, std::string> load_window_shell(const WindowShellParams& params) {
    auto module = params.program.parent_path() / kWindowShellModule;
    // Never closed: the shell's code lives in it until the process ends.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return std::unexpected("cannot load the window shell: " + std::string(::dlerror()));
    auto entry = reinterpret_cast<WindowShellEntry>(::dlsym(handle, kWindowShellEntry));
    if (entry == nullptr) return std::unexpected("the window shell module has no entry point " + module.string());
    std::string error;
    Shell* shell = entry(params, error);
    if (shell == nullptr) return std::unexpected(error.empty() ? std::string("the window shell did not start") : error);
    return std::unique_ptr<Shell>(shell);
}

}  // namespace vl
