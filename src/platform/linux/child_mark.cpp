#include "platform/linux/child_mark.hpp"

#include <unistd.h>

namespace vl {

namespace {
constexpr std::string_view kPulseProp = "PULSE_PROP=";
}

std::string marked_pulse_prop(const char* current) {
    std::string mark = std::string(kChildMarkProperty) + "=" + std::string(kChildMarkValue);
    std::string_view before = current ? current : "";
    if (before.find(mark) != std::string_view::npos) return std::string(before);
    return before.empty() ? mark : std::string(before) + " " + mark;
}

std::vector<std::string> marked_child_environment() {
    std::vector<std::string> out;
    const char* current = nullptr;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        if (text.starts_with(kPulseProp)) {
            current = *entry + kPulseProp.size();
            continue;
        }
        out.emplace_back(text);
    }
    out.push_back(std::string(kPulseProp) + marked_pulse_prop(current));
    return out;
}

}  // namespace vl
