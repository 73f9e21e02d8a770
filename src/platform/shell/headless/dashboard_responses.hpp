// The responses of the dashboard server. Every error body is {"err": text}.
#pragma once

#include <string_view>

#include "platform/shell/headless/dashboard_net.hpp"
#include "platform/shell/headless/dashboard_server.hpp"
#include "util/json.hpp"

namespace vl {

DashboardResponse json_response(unsigned http_version, unsigned status, const OrderedJson& body);
DashboardResponse error_response(unsigned http_version, unsigned status, std::string_view text);
DashboardResponse redirect_response(unsigned http_version, http::status status, std::string_view location);

// An asset as it is (Brotli-encoded when it is stored so), with the
// Cache-Control of its path; an HTML page with the bridge script at the start
// of its head and the page policy as its Content-Security-Policy.
DashboardResponse asset_response(unsigned http_version, std::string_view path, DashboardAsset asset,
                                 std::string_view page_policy);

}  // namespace vl
