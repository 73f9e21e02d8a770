// The system-information port: the processors' time counters and the
// physical memory figures, from which the metrics feed reports CPU and
// memory load. Reads are quick (no device is asked), so callers on the
// runtime may make them directly.
// Backends: sim/sim_sysinfo (fixed figures) and linux/proc_sysinfo
// (/proc/stat and /proc/meminfo).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace vl {

// Time of all processors together since boot, in the system's ticks.
struct CpuTimes {
    std::uint64_t busy = 0;
    std::uint64_t idle = 0;  // waiting for input or output counts as idle

    bool operator==(const CpuTimes&) const = default;
};

struct MemoryFigures {
    std::uint64_t total_bytes = 0;
    std::uint64_t available_bytes = 0;

    bool operator==(const MemoryFigures&) const = default;
};

class SystemInfoPort {
public:
    virtual ~SystemInfoPort() = default;

    virtual std::expected<CpuTimes, std::string> cpu_times() = 0;
    virtual std::expected<MemoryFigures, std::string> memory() = 0;

    // Every reading fails with the text "system information is unavailable".
    static std::unique_ptr<SystemInfoPort> unavailable();
};

// The busy share of all processors between two readings, 0 to 100; 0 when
// no time passed. A counter that went backwards counts as unchanged. Pure.
float cpu_busy_percent(const CpuTimes& before, const CpuTimes& after);

// (total - available) / total * 100; 0 when the total is 0. Pure.
float memory_load_percent(const MemoryFigures& memory);

// The metrics feed's reader: keeps the previous CPU reading so that each
// refresh reports the load since the one before. A reading that fails gives
// 0 for its figure (and is logged once).
class SystemInfoReader {
public:
    // Takes the first CPU reading.
    explicit SystemInfoReader(SystemInfoPort& port);

    // The CPU load since the previous refresh (or since construction).
    float refresh_cpu_percent();
    float memory_percent();

private:
    void report_failure(const std::string& what, const std::string& error);

    SystemInfoPort& port_;
    std::optional<CpuTimes> previous_;
    bool failure_logged_ = false;
};

}  // namespace vl
