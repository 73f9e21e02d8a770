// Calls from the dashboard to native code: IPC commands of the program and
// services of the shell. A handler answers exactly once, from any thread.
#pragma once

#include <functional>
#include <string>

#include "util/json.hpp"

namespace vl {

struct IpcOutcome {
    enum class Status { ok, err, not_found, forbidden };
    Status status = Status::ok;
    // ok: the result; otherwise a JSON string holding the error text. Kept in
    // insertion order to the wire, so that a record reply keeps its field
    // order; a map converted from `Json` stays in byte order.
    OrderedJson value;

    static IpcOutcome ok(OrderedJson value) { return {Status::ok, std::move(value)}; }
    static IpcOutcome err(std::string text) { return {Status::err, OrderedJson(std::move(text))}; }
    static IpcOutcome not_found(std::string text) { return {Status::not_found, OrderedJson(std::move(text))}; }
    static IpcOutcome forbidden(std::string text) { return {Status::forbidden, OrderedJson(std::move(text))}; }
};

using IpcDone = std::function<void(IpcOutcome)>;
using IpcHandler = std::function<void(std::string name, Json args, IpcDone done)>;

}  // namespace vl
