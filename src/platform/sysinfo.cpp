#include "platform/sysinfo.hpp"

#include <algorithm>

#include "util/log.hpp"

namespace vl {
namespace {

std::uint64_t advance(std::uint64_t before, std::uint64_t after) { return after > before ? after - before : 0; }

constexpr std::string_view kUnavailable = "system information is unavailable";

class UnavailableSystemInfo final : public SystemInfoPort {
public:
    std::expected<CpuTimes, std::string> cpu_times() override { return std::unexpected(std::string(kUnavailable)); }
    std::expected<MemoryFigures, std::string> memory() override { return std::unexpected(std::string(kUnavailable)); }
};

}  // namespace

float cpu_busy_percent(const CpuTimes& before, const CpuTimes& after) {
    double busy = static_cast<double>(advance(before.busy, after.busy));
    double idle = static_cast<double>(advance(before.idle, after.idle));
    if (busy + idle <= 0) return 0.0f;
    return std::clamp(static_cast<float>(busy / (busy + idle) * 100.0), 0.0f, 100.0f);
}

float memory_load_percent(const MemoryFigures& memory) {
    if (memory.total_bytes == 0) return 0.0f;
    std::uint64_t used = memory.total_bytes - std::min(memory.available_bytes, memory.total_bytes);
    return static_cast<float>(used) / static_cast<float>(memory.total_bytes) * 100.0f;
}

SystemInfoReader::SystemInfoReader(SystemInfoPort& port) : port_(port) {
    auto times = port_.cpu_times();
    if (times) previous_ = *times;
}

float SystemInfoReader::refresh_cpu_percent() {
    auto times = port_.cpu_times();
    if (!times) {
        report_failure("processor times", times.error());
        return 0.0f;
    }
    float percent = previous_ ? cpu_busy_percent(*previous_, *times) : 0.0f;
    previous_ = *times;
    return percent;
}

float SystemInfoReader::memory_percent() {
    auto memory = port_.memory();
    if (!memory) {
        report_failure("memory figures", memory.error());
        return 0.0f;
    }
    return memory_load_percent(*memory);
}

void SystemInfoReader::report_failure(const std::string& what, const std::string& error) {
    if (failure_logged_) return;
    failure_logged_ = true;
    log_line("warn", "metrics", "cannot read the " + what + ": " + error);
}

std::unique_ptr<SystemInfoPort> SystemInfoPort::unavailable() { return std::make_unique<UnavailableSystemInfo>(); }

}  // namespace vl
