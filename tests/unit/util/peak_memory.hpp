// How much the resident set grew at its peak while a piece of work ran,
// from the kernel's high-water mark (reset through /proc/self/clear_refs).
#pragma once

#include <cstddef>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace vl::test {

inline std::optional<std::size_t> status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stoul(line.substr(field.size() + 1));
    }
    return std::nullopt;
}

// The growth in bytes, or nothing when the kernel cannot reset the mark.
inline std::optional<std::size_t> peak_growth_bytes(const std::function<void()>& work) {
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        if (!reset.flush()) return std::nullopt;
    }
    auto before = status_kib("VmRSS");
    work();
    auto peak = status_kib("VmHWM");
    if (!before || !peak) return std::nullopt;
    return *peak > *before ? (*peak - *before) * 1024 : 0;
}

}  // namespace vl::test
