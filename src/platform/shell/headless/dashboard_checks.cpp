#include "platform/shell/headless/dashboard_checks.hpp"

#include "platform/shell/headless/dashboard_auth.hpp"
#include "platform/shell/headless/dashboard_limits.hpp"
#include "util/unicode.hpp"

namespace vl {

bool is_signed_in(const DashboardRequestFacts& request, const DashboardAccess& access) {
    if (std::string_view bearer = bearer_credential(request.authorization); !bearer.empty()) {
        return constant_time_equal(bearer, access.token);
    }
    auto session = cookie_value(request.cookie, kDashboardSessionCookie);
    return session && constant_time_equal(*session, access.session_value);
}

bool media_type_is(std::string_view content_type, std::string_view media_type) {
    return to_lower(trim(content_type.substr(0, content_type.find(';')))) == media_type;
}

std::optional<DashboardRefusal> refuse_api_request(const DashboardRequestFacts& request, const DashboardAccess& access) {
    if (!is_signed_in(request, access)) return DashboardRefusal{401, "sign-in required"};
    if (request.host != access.host) return DashboardRefusal{403, "host not allowed"};
    if (request.origin && *request.origin != access.origin) return DashboardRefusal{403, "origin not allowed"};
    if (request.method == "POST" && !media_type_is(request.content_type, "application/json")) {
        return DashboardRefusal{415, "content type must be application/json"};
    }
    return std::nullopt;
}

}  // namespace vl
