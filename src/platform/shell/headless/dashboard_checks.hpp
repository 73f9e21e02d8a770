// The checks that every request below /__vl/ (except the sign-in) passes
// before it reaches a handler, in their fixed order. Pure: the session hands
// in what it read from the request's headers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vl {

struct DashboardRequestFacts {
    std::string_view method;
    std::string_view host;
    std::optional<std::string_view> origin;  // nullopt when the header is absent
    std::string_view authorization;
    std::string_view cookie;
    std::string_view content_type;
};

// What a request must match: the secret, the session cookie's value and the
// one host and origin of the server.
struct DashboardAccess {
    std::string_view token;
    std::string_view session_value;
    std::string_view host;    // "127.0.0.1:P"
    std::string_view origin;  // "http://127.0.0.1:P"
};

struct DashboardRefusal {
    unsigned status = 0;
    std::string text;
};

// The first check that fails: 401 without the cookie or the bearer secret,
// 403 for another Host, 403 for another Origin, 415 for a POST whose body is
// not JSON. The body size is checked by the reader (413).
std::optional<DashboardRefusal> refuse_api_request(const DashboardRequestFacts& request, const DashboardAccess& access);

bool is_signed_in(const DashboardRequestFacts& request, const DashboardAccess& access);

// Whether a Content-Type header names `media_type` (lower case), in any
// letter case, with or without parameters ("application/json; charset=utf-8").
bool media_type_is(std::string_view content_type, std::string_view media_type);

}  // namespace vl
