// The simulated input port: records every event it is given, in order, and
// can be told to refuse one key press (VELMORA_SIM_INPUT "fail_at=N": the N-th
// key press of the process fails, 0 = never). Presses are key-down events of
// any kind, counted across all sessions.
#pragma once

#include <cstdint>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.hpp"

namespace vl {

struct SimInputOptions {
    std::uint64_t fail_at = 0;  // 0: never
};

class SimInput final : public InputPort {
public:
    using Options = SimInputOptions;

    static std::expected<Options, std::string> options_from_knobs(std::string_view knobs);
    // Options from VELMORA_SIM_INPUT; malformed knobs are logged and the
    // defaults used.
    static std::unique_ptr<SimInput> from_environment();

    explicit SimInput(Options options = {}) : options_(options) {}

    std::expected<std::unique_ptr<InputSession>, std::string> open_session() override;

    // The events taken so far, in order.
    std::vector<InputEvent> events() const;

    // Takes the events up to the refused press; used by the sessions.
    std::expected<void, std::string> take(std::span<const InputEvent> events);

private:
    Options options_;
    mutable std::mutex mutex_;
    std::vector<InputEvent> events_;
    std::uint64_t presses_ = 0;
};

}  // namespace vl
