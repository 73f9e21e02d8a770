// Replies of IPC commands and services built from the usual result shapes.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/shell/ipc.hpp"

namespace vl {

// null, or the error text.
inline IpcOutcome outcome_of(const std::optional<std::string>& error) {
    return error ? IpcOutcome::err(*error) : IpcOutcome::ok(nullptr);
}

template <class T>
IpcOutcome outcome_of(const std::expected<T, std::string>& result) {
    if (!result) return IpcOutcome::err(result.error());
    if constexpr (std::is_void_v<T>) {
        return IpcOutcome::ok(nullptr);
    } else {
        return IpcOutcome::ok(OrderedJson(*result));
    }
}

}  // namespace vl
