#include "platform/sim/sim_sysinfo.hpp"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/sim/sim_knobs.hpp"
#include "util/log.hpp"

namespace vl {
namespace {

// Ticks that pass between two readings.
constexpr std::uint64_t kTicksPerReading = 1'000'000;

std::expected<double, std::string> percent_knob(const SimKnobs& knobs, std::string_view key, double fallback) {
    auto value = knobs.number_or(key, fallback);
    if (!value) return value;
    if (!(*value >= 0 && *value <= 100)) {
        return std::unexpected(fmt::format("knob {}: '{}' is not from 0 to 100", key, knobs.text(key).value_or("")));
    }
    return value;
}

std::expected<SimSystemInfo::Options, std::string> read_options(const SimKnobs& knobs) {
    if (auto unknown = knobs.reject_unknown({"cpu", "ram"})) return std::unexpected(*unknown);
    SimSystemInfo::Options options;
    auto cpu = percent_knob(knobs, "cpu", options.cpu_percent);
    if (!cpu) return std::unexpected(cpu.error());
    auto ram = percent_knob(knobs, "ram", options.ram_percent);
    if (!ram) return std::unexpected(ram.error());
    return SimSystemInfo::Options{*cpu, *ram};
}

}  // namespace

std::expected<SimSystemInfo::Options, std::string> SimSystemInfo::options_from_knobs(std::string_view knobs) {
    return read_sim_knobs<Options>("VELMORA_SIM_SYSINFO", knobs, read_options);
}

std::unique_ptr<SimSystemInfo> SimSystemInfo::from_environment() {
    return sim_from_environment<SimSystemInfo>("VELMORA_SIM_SYSINFO", "sysinfo");
}

std::expected<CpuTimes, std::string> SimSystemInfo::cpu_times() {
    auto busy = static_cast<std::uint64_t>(std::llround(options_.cpu_percent / 100 * kTicksPerReading));
    std::lock_guard guard(mutex_);
    counters_.busy += busy;
    counters_.idle += kTicksPerReading - busy;
    return counters_;
}

std::expected<MemoryFigures, std::string> SimSystemInfo::memory() {
    auto used = static_cast<std::uint64_t>(std::llround(options_.ram_percent / 100 * kTotalMemoryBytes));
    return MemoryFigures{kTotalMemoryBytes, kTotalMemoryBytes - used};
}

}  // namespace vl
