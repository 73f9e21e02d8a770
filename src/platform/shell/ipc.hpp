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
    Json value;  // ok: the result; otherwise a JSON string holding the error text

    static IpcOutcome ok(Json value) { return {Status::ok, std::move(value)}; }
    static IpcOutcome err(std::string text) { return {Status::err, Json(std::move(text))}; }
    static IpcOutcome not_found(std::string text) { return {Status::not_found, Json(std::move(text))}; }
    static IpcOutcome forbidden(std::string text) { return {Status::forbidden, Json(std::move(text))}; }
};

using IpcDone = std::function<void(IpcOutcome)>;
using IpcHandler = std::function<void(std::string name, Json args, IpcDone done)>;

}  // namespace vl
