// Waiting for what the pads of a TestApp receive.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "test_app.hpp"

namespace vl {

// The first message the pads receive that `wanted` accepts, skipping the
// others; none after `timeout`.
inline std::optional<Json> wait_for_pad_message(TestApp& t, const std::function<bool(const Json&)>& wanted,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& text : t.pad_messages()) {
            Json message = Json::parse(text);
            if (wanted(message)) return message;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

inline std::function<bool(const Json&)> of_type(std::string type) {
    return [type = std::move(type)](const Json& message) { return message.value("type", "") == type; };
}

}  // namespace vl
