#include "platform/shell/headless/dashboard_responses.hpp"

#include "platform/shell/headless/dashboard_bridge.hpp"
#include "platform/shell/headless/dashboard_checks.hpp"
#include "platform/shell/headless/dashboard_http_rules.hpp"
#include "platform/shell/headless/dashboard_wire.hpp"

namespace vl {

DashboardResponse json_response(unsigned http_version, unsigned status, const OrderedJson& body) {
    DashboardResponse response{static_cast<http::status>(status), http_version};
    response.set(http::field::content_type, "application/json");
    // Replies hold live state; a cached one would be stale.
    response.set(http::field::cache_control, "no-store");
    response.body() = dump_compact(body);
    return response;
}

DashboardResponse error_response(unsigned http_version, unsigned status, std::string_view text) {
    return json_response(http_version, status, error_body(text));
}

DashboardResponse redirect_response(unsigned http_version, http::status status, std::string_view location) {
    DashboardResponse response{status, http_version};
    response.set(http::field::location, location);
    return response;
}

DashboardResponse asset_response(unsigned http_version, std::string_view path, DashboardAsset asset,
                                 std::string_view page_policy) {
    DashboardResponse response{http::status::ok, http_version};
    response.set(http::field::content_type, asset.content_type);
    response.set(http::field::cache_control, page_cache_control(path));
    // The same path answers plain or Brotli, by the request's Accept-Encoding.
    response.set(http::field::vary, "Accept-Encoding");
    if (asset.brotli) {
        response.set(http::field::content_encoding, "br");
        response.body() = std::move(asset.body);
    } else if (media_type_is(asset.content_type, "text/html")) {
        response.set("Content-Security-Policy", page_policy);
        response.body() = inject_head_script(asset.body, dashboard_bridge_script());
    } else {
        response.body() = std::move(asset.body);
    }
    return response;
}

}  // namespace vl
