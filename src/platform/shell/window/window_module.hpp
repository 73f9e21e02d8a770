// The window shell (GTK 3 + WebKitGTK) is a module of its own, loaded with
// dlopen only when a display exists, so that a start without one maps
// neither GTK nor WebKit. This is what the program hands the module; both
// sides are built together from this tree, so C++ types cross the boundary.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/ipc.hpp"

namespace vl {

class Shell;

// One file of the page: its content type and plain bytes.
struct PageFile {
    std::string content_type;
    std::string body;
};

struct WindowShellParams {
    std::string identifier;
    std::filesystem::path program;
    std::vector<std::string> args;  // program path first
    std::filesystem::path runtime_dir;
    // The page's files by path ("/index.html"); nothing when there is no such file.
    std::function<std::optional<PageFile>(std::string_view path)> files;
    // Hands a web address to the user's browser (after its own checks).
    std::function<void(std::string url)> open_external;
    // The page's storage (page_store.hpp): "GET" every item, "POST" changes.
    IpcHandler page_store;
    // VELMORA_TEST_HOOKS=1: the test interface on the session bus.
    bool test_hooks = false;
};

// The module's one entry point, looked up by this name.
inline constexpr const char* kWindowShellEntry = "velmora_create_window_shell";
// Returns the shell, or nullptr with `error` set when there is no usable display.
using WindowShellEntry = Shell* (*)(const WindowShellParams& params, std::string& error);

// The module's file name; it sits beside the program.
inline constexpr std::string_view kWindowShellModule = "velmora-window-shell.so";

}  // namespace vl
