#include "platform/shell/headless/dashboard_wire.hpp"

#include "util/unicode.hpp"

namespace vl {

std::expected<Json, std::string> parse_ipc_arguments(std::string_view body) {
    if (trim(body).empty()) return Json::object();
    auto args = parse_strict(body);
    if (!args) return std::unexpected("invalid JSON arguments: " + args.error());
    if (!args->is_object()) return std::unexpected(std::string("arguments must be a JSON object"));
    return std::move(*args);
}

DashboardReply reply_for_outcome(const IpcOutcome& outcome) {
    using Status = IpcOutcome::Status;
    switch (outcome.status) {
        case Status::ok:
            return {200, OrderedJson{{"ok", outcome.value}}};
        case Status::err:
            return {200, OrderedJson{{"err", outcome.value}}};
        case Status::not_found:
            return {404, OrderedJson{{"err", outcome.value}}};
        case Status::forbidden:
            return {403, OrderedJson{{"err", outcome.value}}};
    }
    return {500, error_body("unknown outcome")};
}

Json error_body(std::string_view text) { return Json{{"err", std::string(text)}}; }

std::string event_frame(std::string_view event, const OrderedJson& payload) {
    return dump_compact(OrderedJson{{"event", std::string(event)}, {"payload", payload}});
}

}  // namespace vl
