// The dashboard's secret and the credentials derived from it: the session
// cookie of the sign-in and the bearer form that programs send. Pure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vl {

// How many random bytes a secret holds; it is written as their lower-case hex.
inline constexpr std::size_t kDashboardTokenBytes = 32;

// 64 lower-case hex characters (32 random bytes).
bool is_dashboard_token(std::string_view text);

// Takes the same time whatever the first differing byte (only the lengths may show).
bool constant_time_equal(std::string_view a, std::string_view b);

// The session cookie's value: a digest of the secret, so that the browser
// never stores the secret itself, while a restart with the same secret keeps
// the open dashboard signed in.
std::string dashboard_session_value(std::string_view token);

// The Set-Cookie header value that the sign-in sends.
std::string dashboard_session_cookie(std::string_view token);

// The credential of an "Authorization: Bearer <credential>" header; empty otherwise.
std::string_view bearer_credential(std::string_view authorization);

// The value of cookie `name` in a Cookie header; nullopt when absent.
std::optional<std::string_view> cookie_value(std::string_view cookie_header, std::string_view name);

// The percent-decoded value of query parameter `name` of a request target.
std::optional<std::string> query_parameter(std::string_view target, std::string_view name);

}  // namespace vl
