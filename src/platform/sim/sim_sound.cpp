#include "platform/sim/sim_sound.hpp"

#include <cstdlib>
#include <thread>

#include "platform/sim/sim_knobs.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

constexpr std::string_view kVariable = "VELMORA_SIM_SOUND";

std::expected<SimSound::Options, std::string> read_options(const SimKnobs& knobs) {
    if (auto unknown = knobs.reject_unknown({"open_error", "open_delay_ms", "play_ms", "play_error"})) {
        return std::unexpected(*unknown);
    }
    auto open_error = knobs.unsigned_or("open_error", 0);
    auto open_delay = knobs.unsigned_or("open_delay_ms", 0);
    auto play_time = knobs.unsigned_or("play_ms", 0);
    auto play_error = knobs.unsigned_or("play_error", 0);
    for (const auto* value : {&open_error, &open_delay, &play_time, &play_error}) {
        if (!*value) return std::unexpected(value->error());
    }
    return SimSound::Options{static_cast<std::uint32_t>(*open_error), std::chrono::milliseconds(*open_delay),
                             std::chrono::milliseconds(*play_time), static_cast<std::uint32_t>(*play_error)};
}

}  // namespace

std::expected<SimSound::Options, std::string> SimSound::options_from_knobs(std::string_view knobs) {
    return read_sim_knobs<Options>(kVariable, knobs, read_options);
}

std::unique_ptr<SimSound> SimSound::from_environment() { return sim_from_environment<SimSound>(kVariable.data(), "sound"); }

std::uint32_t SimSound::open(const std::string& alias, const std::string& path) {
    record("open " + path + " as " + alias);
    std::this_thread::sleep_for(options_.open_delay);
    return options_.open_error;
}

std::uint32_t SimSound::play_wait(const std::string& alias) {
    record("play " + alias);
    std::this_thread::sleep_for(options_.play_time);
    return options_.play_error;
}

std::uint32_t SimSound::close(const std::string& alias) {
    record("close " + alias);
    return 0;
}

void SimSound::record(std::string command) {
    log_line("info", "sound", "simulated " + command);
    std::lock_guard guard(mutex_);
    commands_.push_back(std::move(command));
}

std::vector<std::string> SimSound::commands() const {
    std::lock_guard guard(mutex_);
    return commands_;
}

}  // namespace vl
