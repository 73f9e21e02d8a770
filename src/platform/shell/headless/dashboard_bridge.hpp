// The page-side bridge of the headless shell: a script injected into every
// HTML page that gives the dashboard `window.__VELMORA__` (invoke, listen)
// over the loopback server, and the content-security hash that lets it run.
#pragma once

#include <string>
#include <string_view>

#include "platform/shell/page_bridge.hpp"

namespace vl {

std::string_view dashboard_bridge_script();

// The HTML with `<script>` + script + `</script>` placed at the start of its
// head (after the opening tag of <head>, else of <html>, else first).
std::string inject_head_script(std::string_view html, std::string_view script);

}  // namespace vl
