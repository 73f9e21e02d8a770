// The module's entry point: the program looks it up by name after dlopen.
#include <cstdlib>
#include <filesystem>

#include <gtk/gtk.h>

#include "platform/shell/window/gtk_shell.hpp"

namespace {

// WebKit's DMA-BUF renderer draws nothing where there is no GPU render node
// (virtual machines, remote and virtual X servers): the window stays blank.
// There the web view takes its other renderer.
void avoid_blank_rendering_without_gpu() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().starts_with("renderD")) return;
    }
    ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) vl::Shell* velmora_create_window_shell(
    const vl::WindowShellParams& params, std::string& error) {
    avoid_blank_rendering_without_gpu();
    if (!gtk_init_check(nullptr, nullptr)) {
        error = "cannot open the display";
        return nullptr;
    }
    return new vl::GtkShell(params);
}

static_assert(std::is_same_v<decltype(&velmora_create_window_shell), vl::WindowShellEntry>);
