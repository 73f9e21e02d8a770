// The fixed limits of the loopback dashboard server.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vl {

// A request's start line and headers together.
inline constexpr std::size_t kDashboardMaxHeaderBytes = 16 * 1024;
// A request body (the arguments of one command).
inline constexpr std::uint64_t kDashboardMaxBodyBytes = 32ull * 1024 * 1024;
// A connection that neither sends nor takes data for this long is closed.
inline constexpr std::chrono::seconds kDashboardIdleTimeout{60};
inline constexpr std::chrono::seconds kDashboardHandshakeTimeout{30};
// Events queued for one listener; a listener that falls further behind is closed.
inline constexpr std::size_t kDashboardEventBacklog = 1024;
// The events socket carries nothing from the page; anything larger is refused.
inline constexpr std::size_t kDashboardMaxIncomingFrame = 4 * 1024;

inline constexpr std::string_view kDashboardSessionCookie = "vl_session";
// How long a sign-in outlives the browser: 30 days. The cookie holds a digest
// of the secret, so a new secret ends it sooner.
inline constexpr long kDashboardSessionMaxAgeSeconds = 30L * 24 * 60 * 60;

}  // namespace vl
