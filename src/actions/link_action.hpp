// The "link" action, also behind the dashboard's open_external_link: a web
// address checked and handed to the desktop's opener.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "actions/action_result.hpp"
#include "platform/processes.hpp"

namespace vl {

inline constexpr std::size_t kMaxLinkBytes = 2048;
// The desktop's opener of web addresses; its failure text names it.
inline constexpr std::string_view kLinkOpener = "xdg-open";

// Why a trimmed link may not be opened, in the order of the checks; none
// when it may. Pure.
std::optional<std::string> link_problem(std::string_view url);

// Trims, checks and opens the link with `xdg-open <url>`, the link one
// argument; does not wait for the opener.
ActionResult open_link(ProcessesPort& processes, std::string_view url);

}  // namespace vl
