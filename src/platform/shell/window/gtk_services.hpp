// The window shell's own framework services on its main window:
// app.name/version/identifier, window sizes, states and monitor,
// webview.setZoom. Main thread.
#pragma once

#include <optional>
#include <string_view>

#include "platform/shell/ipc.hpp"

namespace vl {

struct AppContext;
class GtkWebWindow;

// Nothing when the operation is not one of them.
std::optional<IpcOutcome> window_service(const AppContext& context, GtkWebWindow& window, std::string_view service,
                                         std::string_view operation, const Json& args);

}  // namespace vl
