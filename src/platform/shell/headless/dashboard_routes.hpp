// Where a request goes, from its target alone. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vl {

struct DashboardRoute {
    enum class Kind {
        page,     // the page and its assets: public
        login,    // GET /__vl/login?token=T: the one /__vl/ path without checks
        command,  // POST /__vl/ipc/<command>
        service,  // POST /__vl/svc/<service>.<operation>
        events,   // WebSocket GET /__vl/events
        storage,  // GET|POST /__vl/storage: the page's storage
        test,     // /__vl/test/<path>, only with the test hooks
        unknown,  // any other /__vl/ path
    };
    Kind kind = Kind::unknown;
    std::string path;  // the target without its query; for pages the asset's key
    std::string name;  // command, "service.operation" or the path below /__vl/test/
};

DashboardRoute route_dashboard_target(std::string_view target, bool test_hooks);

// Whether the checks of the /__vl/ requests apply.
bool is_checked_route(DashboardRoute::Kind kind);

// The page has one origin, because its web storage is scoped to it: a request
// for localhost:P is sent to 127.0.0.1:P with the same target.
std::optional<std::string> localhost_redirect(std::string_view host, std::uint16_t port, std::string_view target);

}  // namespace vl
