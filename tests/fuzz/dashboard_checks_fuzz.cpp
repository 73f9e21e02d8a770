// A dashboard request's headers through the checks every /__vl/ request
// passes. Lines: method, Host, Origin ("-" for none), Authorization, Cookie,
// Content-Type. A request that passes is signed in and names the one host.
#include "fuzz_target.hpp"
#include "platform/shell/headless/dashboard_checks.hpp"

VELMORA_FUZZ_TARGET(dashboard_checks) {
    vl::fuzz::FuzzInput input(bytes);
    vl::DashboardRequestFacts request;
    request.method = input.line();
    request.host = input.line();
    std::string_view origin = input.line();
    if (origin != "-") request.origin = origin;
    request.authorization = input.line();
    request.cookie = input.line();
    request.content_type = input.rest();
    const vl::DashboardAccess access{
        .token = "4f1c0ffee4f1c0ffee4f1c0ffee4f1c0ffee4f1c0ffee4f1c0ffee4f1c0ffee0",
        .session_value = "d1e5e55105ed1e5e55105ed1e5e55105",
        .host = "127.0.0.1:18089",
        .origin = "http://127.0.0.1:18089",
    };
    auto refusal = vl::refuse_api_request(request, access);
    if (!refusal) {
        FUZZ_CHECK(vl::is_signed_in(request, access));
        FUZZ_CHECK(request.host == access.host);
        FUZZ_CHECK(!request.origin || *request.origin == access.origin);
    } else {
        FUZZ_CHECK(refusal->status == 401 || refusal->status == 403 || refusal->status == 415);
    }
    (void)vl::media_type_is(request.content_type, "application/json");
}
