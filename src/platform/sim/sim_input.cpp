#include "platform/sim/sim_input.hpp"

#include <cstdlib>

#include "platform/sim/sim_knobs.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

class SimInputSession final : public InputSession {
public:
    explicit SimInputSession(SimInput& port) : port_(port) {}

    std::expected<void, std::string> send(std::span<const InputEvent> events) override {
        return port_.take(events);
    }

private:
    SimInput& port_;
};

bool is_press(const InputEvent& event) {
    return std::visit([](const auto& e) { return e.down; }, event);
}

}  // namespace

std::expected<SimInput::Options, std::string> SimInput::options_from_knobs(std::string_view knobs) {
    return read_sim_knobs<Options>("VELMORA_SIM_INPUT", knobs, [](const SimKnobs& parsed) -> std::expected<Options, std::string> {
        if (auto unknown = parsed.reject_unknown({"fail_at"})) return std::unexpected(*unknown);
        auto fail_at = parsed.unsigned_or("fail_at", 0);
        if (!fail_at) return std::unexpected(fail_at.error());
        return Options{.fail_at = *fail_at};
    });
}

std::unique_ptr<SimInput> SimInput::from_environment() { return sim_from_environment<SimInput>("VELMORA_SIM_INPUT", "input"); }

std::expected<std::unique_ptr<InputSession>, std::string> SimInput::open_session() {
    return std::make_unique<SimInputSession>(*this);
}

std::vector<InputEvent> SimInput::events() const {
    std::lock_guard guard(mutex_);
    return events_;
}

std::expected<void, std::string> SimInput::take(std::span<const InputEvent> events) {
    std::lock_guard guard(mutex_);
    for (const auto& event : events) {
        if (is_press(event) && ++presses_ == options_.fail_at) return std::unexpected(input_failed_text(kEventsNotSent));
        events_.push_back(event);
    }
    return {};
}

}  // namespace vl
