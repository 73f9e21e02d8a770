// System information from the kernel's /proc files: the "cpu" line of
// /proc/stat (all processors together) and MemTotal and MemAvailable of
// /proc/meminfo. The root folder is a parameter so that tests can read
// fixture files instead.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/sysinfo.hpp"

namespace vl {

// From the text of /proc/stat: user, nice, system, irq, softirq and steal
// are busy; idle and iowait are idle; guest time is already part of user
// and nice. Errors name what is missing or malformed. Pure.
std::expected<CpuTimes, std::string> parse_proc_stat(std::string_view text);

// From the text of /proc/meminfo (figures in kB). Pure.
std::expected<MemoryFigures, std::string> parse_proc_meminfo(std::string_view text);

class ProcSystemInfo final : public SystemInfoPort {
public:
    explicit ProcSystemInfo(std::filesystem::path proc_root = "/proc") : root_(std::move(proc_root)) {}

    std::expected<CpuTimes, std::string> cpu_times() override;
    std::expected<MemoryFigures, std::string> memory() override;

private:
    std::filesystem::path root_;
};

}  // namespace vl
