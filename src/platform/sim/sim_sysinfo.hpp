// The simulated system information: fixed loads set by VELMORA_SIM_SYSINFO
// ("cpu=25;ram=50", percentages from 0 to 100). The processor counters
// advance so that every pair of readings shows the CPU load given; the
// memory is 16 GiB with the share given in use.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/sysinfo.hpp"

namespace vl {

struct SimSystemInfoOptions {
    double cpu_percent = 25;
    double ram_percent = 50;
};

class SimSystemInfo final : public SystemInfoPort {
public:
    using Options = SimSystemInfoOptions;

    static constexpr std::uint64_t kTotalMemoryBytes = 16ull << 30;

    static std::expected<Options, std::string> options_from_knobs(std::string_view knobs);
    // Options from VELMORA_SIM_SYSINFO; malformed knobs are logged and the
    // defaults used.
    static std::unique_ptr<SimSystemInfo> from_environment();

    explicit SimSystemInfo(Options options = {}) : options_(options) {}

    std::expected<CpuTimes, std::string> cpu_times() override;
    std::expected<MemoryFigures, std::string> memory() override;

private:
    const Options options_;
    std::mutex mutex_;
    CpuTimes counters_;
};

}  // namespace vl
