// The JSON texts the dashboard server exchanges with the page: command
// arguments, replies and event frames. Pure.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/shell/ipc.hpp"
#include "util/json.hpp"

namespace vl {

// The body of a command: a JSON object; an empty body stands for {}.
std::expected<Json, std::string> parse_ipc_arguments(std::string_view body);

struct DashboardReply {
    unsigned status = 200;
    OrderedJson body;  // the result's members stay in the order they were built
};

// ok -> 200 {"ok": v}; err -> 200 {"err": text}; not_found -> 404; forbidden -> 403.
DashboardReply reply_for_outcome(const IpcOutcome& outcome);

// {"err": text}
Json error_body(std::string_view text);

// {"event": name, "payload": value}, compact.
std::string event_frame(std::string_view event, const OrderedJson& payload);

}  // namespace vl
