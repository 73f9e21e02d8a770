#include "platform/shell/headless/dashboard_routes.hpp"

#include "util/unicode.hpp"

namespace vl {
namespace {

constexpr std::string_view kApiRoot = "/__vl";

std::string_view without_query(std::string_view target) {
    return target.substr(0, target.find_first_of("?#"));
}

// The non-empty rest of `text` after `prefix`.
std::optional<std::string_view> below(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix) || text.size() == prefix.size()) return std::nullopt;
    return text.substr(prefix.size());
}

DashboardRoute api_route(std::string_view path, bool test_hooks) {
    using Kind = DashboardRoute::Kind;
    DashboardRoute route{Kind::unknown, std::string(path), {}};
    std::string_view rest = path.substr(kApiRoot.size());
    if (rest == "/login") {
        route.kind = Kind::login;
    } else if (rest == "/events") {
        route.kind = Kind::events;
    } else if (rest == "/storage") {
        route.kind = Kind::storage;
    } else if (auto name = below(rest, "/ipc/")) {
        route = {Kind::command, std::string(path), std::string(*name)};
    } else if (auto name = below(rest, "/svc/")) {
        route = {Kind::service, std::string(path), std::string(*name)};
    } else if (auto name = below(rest, "/test/"); name && test_hooks) {
        route = {Kind::test, std::string(path), std::string(*name)};
    }
    return route;
}

}  // namespace

DashboardRoute route_dashboard_target(std::string_view target, bool test_hooks) {
    std::string_view path = without_query(target);
    if (path == kApiRoot || path.starts_with("/__vl/")) return api_route(path, test_hooks);
    return {DashboardRoute::Kind::page, path == "/" ? std::string("/index.html") : std::string(path), {}};
}

bool is_checked_route(DashboardRoute::Kind kind) {
    return kind != DashboardRoute::Kind::page && kind != DashboardRoute::Kind::login;
}

std::optional<std::string> localhost_redirect(std::string_view host, std::uint16_t port, std::string_view target) {
    if (!target.starts_with('/')) return std::nullopt;
    std::string port_text = std::to_string(port);
    if (to_lower(host) != "localhost:" + port_text) return std::nullopt;
    return "http://127.0.0.1:" + port_text + std::string(target);
}

}  // namespace vl
